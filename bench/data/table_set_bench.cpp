// Opening a table set of 10,000 rows against a raw fetch of the same statement, and
// a post with its write-back and reload on a 1,000-row set against the raw
// statements it needs. Prints the median times and their ratios.
//
//   build-data/bin/table_set_bench [runs]
#include "base/cp1252.h"
#include "bench_timing.h"
#include "data/data_module.h"
#include "raw_client.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = benchRuns(argc, argv);

    TestDatabase database;
    // Inserts 10,000 components. The first 1,000 also get a TABPOSO row with a six-digit code, and
    // the post test edits those rows.
    database.execute(
        "execute block as declare i integer = 0; begin "
        "while (i < 10000) do begin "
        "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, MULTIPLICADOR, QDEESTOQUE, "
        "FABRICANTE, TEMPOMANIP) values (lpad(:i, 8, '0'), 'COMPONENTE ' || :i, 'EXC', 'g', :i / 7.0, "
        ":i * 1.5, :i / 3.0, 'Fabricante Ação ' || mod(:i, 50), mod(:i, 90)); "
        "if (i < 1000) then insert into TABPOSO values (lpad(:i, 6, '0'), 'Tomar 1 cápsula ' || :i); "
        "i = i + 1; end end");

    TDM dm;
    database.pointAt(dm.SQLConnection1);
    dm.SQLConnection1.Open();
    RawClient raw(database.settings());

    // Holds a set's label with its own times and the times of a raw fetch of the same statement.
    struct Measure {
        const char* what;
        TableSet* set;
        std::vector<double> ours, raw;
    };
    std::vector<Measure> opens{{"open CompNomes, 10,000 rows, 2 columns", dm.CompNomes, {}, {}},
                               {"open Componentes, 10,000 rows, 63 columns", dm.Componentes, {}, {}}};
    for (int run = 0; run < runs; ++run) {
        for (Measure& m : opens) {
            // The raw fetch runs the set's own command text, so both sides read the same rows and
            // columns.
            const QByteArray sql = m.set->SQLDS.CommandText.toUtf8();
            m.raw.push_back(millisecondsOf([&] { raw.run(sql.constData()); }));
            m.ours.push_back(millisecondsOf([&] { m.set->Open(); }));
            if (m.set->RecordCount() != 10000) return 1;
            // Closes the set after each open so that the next run opens it again.
            m.set->Close();
        }
    }

    TableSet& poso = *dm.TabPoso;
    poso.Open();
    std::vector<double> postOurs, postRaw;
    for (int run = 0; run < runs; ++run) {
        // Picks a different row each run: 0, 37, 74 and so on, until run 28 wraps to 36.
        poso.MoveTo(run * 37 % 1000);
        const QString codigo = poso.FieldByName("CODIGO").AsString();
        const QString text = QString("Tomar %1 cápsulas ao dia").arg(run);
        postOurs.push_back(millisecondsOf([&] {
            poso.Edit();
            poso.FieldByName("POSOLOGIA").setAsString(text);
            poso.Post();
        }));
        // After the post, no change may be pending and the set must still hold 1,000 rows;
        // otherwise the benchmark exits with 1.
        if (poso.ChangeCount() != 0 || poso.RecordCount() != 1000) return 1;
        // The "!" keeps the raw update from writing the text just posted. Both texts are encoded
        // in CP1252 to match the attachment's WIN1252 character set.
        const QByteArray posologia = toCp1252(text + "!");
        const QByteArray key = toCp1252(codigo);
        postRaw.push_back(millisecondsOf([&] {
            raw.update(posologia, key);
            // The raw side of a post is the update followed by a reload of the whole table in key
            // order.
            raw.run("select CODIGO, POSOLOGIA from TABPOSO order by CODIGO");
        }));
    }

    // Each line shows the best run per side, with the ratio of table set over raw.
    std::printf("%d runs each, best run in milliseconds\n", runs);
    for (const Measure& m : opens)
        std::printf("%-46s table set %7.2f  raw fetch %7.2f  ratio %.2f\n", m.what, best(m.ours), best(m.raw),
                    best(m.ours) / best(m.raw));
    std::printf("%-46s table set %7.2f  raw        %7.2f  ratio %.2f\n",
                "post with write-back, TabPoso 1,000 rows", best(postOurs), best(postRaw),
                best(postOurs) / best(postRaw));
    return 0;
}
