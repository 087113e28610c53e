// Finding the nearest name in the name list of 10,000 components, with accents and
// mixed case, against asking the server for the same name (the first at or after it
// in its order). Prints the best times and their ratios.
//
//   build/bin/find_nearest_bench [runs]
#include "bench_timing.h"
#include "data/data_module.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = benchRuns(argc, argv);

    TestDatabase database;
    database.execute("execute block as declare i integer = 0; begin "
                     "while (i < 10000) do begin "
                     "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values (lpad(:i, 8, '0'), "
                     "decode(mod(:i, 4), 0, 'Ácido ', 1, 'ágar ', 2, 'Zinco ', 'extrato ') || :i, 'MP'); "
                     "i = i + 1; end end");
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    dm.SQLConnection1.Open();
    TableSet& names = *dm.CompNomes;
    names.Open();
    if (names.RecordCount() != 10000) return 1;

    const QStringList probes = {"Ácido 5", "ágar 77", "Zinco 9999", "extrato 1", "acido", "Œ", "zz", "A"};
    const QString nearest =
        "select first 1 COMPONENTE from COMPONEN where COMPONENTE >= ? order by COMPONENTE";
    std::vector<double> ours, server;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(millisecondsOf([&] {
            for (const QString& probe : probes)
                names.FindNearest({Value(probe)});
        }));
        server.push_back(millisecondsOf([&] {
            for (const QString& probe : probes)
                database.query(nearest, {Value(probe)});
        }));
    }
    std::printf("%d runs each, best run of %lld look-ups in milliseconds\n", runs,
                static_cast<long long>(probes.size()));
    std::printf("find nearest in the 10,000-row name list %7.2f  server's first name at or after it %7.2f  "
                "ratio %.2f\n",
                best(ours), best(server), best(ours) / best(server));
    return 0;
}
