// Opening a table set of 10,000 rows against a raw fetch of the same statement, and
// a post with its write-back and reload on a 1,000-row set against the raw
// statements it needs. Prints the median times and their ratios.
//
//   build-data/bin/table_set_bench [runs]
#include "base/cp1252.h"
#include "data/data_module.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ibase.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best run: the machine is shared, and interference only ever adds time.
double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void check(const ISC_STATUS* status) {
    if (status[0] == 1 && status[1]) throw std::runtime_error("raw call failed");
}

// The client library's calls with nothing of ours in between: one attachment, a
// transaction per statement, the rows fetched into the described buffers.
class RawClient {
public:
    explicit RawClient(const ConnectionSettings& settings) : api_(ClientLibrary::load("libfbclient.so.2")) {
        QByteArray dpb(1, char(isc_dpb_version1));
        for (auto [item, text] :
             {std::pair{isc_dpb_user_name, settings.user}, std::pair{isc_dpb_password, settings.password},
              std::pair{isc_dpb_lc_ctype, QString("WIN1252")}}) {
            dpb.append(char(item)).append(char(text.size())).append(text.toUtf8());
        }
        const QByteArray path = settings.database.toLocal8Bit();
        ISC_STATUS_ARRAY status{};
        api_.isc_attach_database(status, 0, path.constData(), &db_, static_cast<short>(dpb.size()),
                                 dpb.constData());
        check(status);
    }
    ~RawClient() {
        ISC_STATUS_ARRAY status{};
        api_.isc_detach_database(status, &db_);
    }

    // Runs `sql` in a transaction of its own; a query's rows are all fetched.
    int run(const char* sql, XSQLDA* parameters = nullptr) {
        ISC_STATUS_ARRAY status{};
        isc_tr_handle transaction = 0;
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_wait};
        api_.isc_start_transaction(status, &transaction, 1, &db_, sizeof tpb, tpb);
        check(status);
        isc_stmt_handle statement = 0;
        api_.isc_dsql_allocate_statement(status, &db_, &statement);
        std::vector<char> area(XSQLDA_LENGTH(100));
        auto* out = reinterpret_cast<XSQLDA*>(area.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 100;
        api_.isc_dsql_prepare(status, &transaction, &statement, 0, sql, 3, out);
        check(status);
        std::vector<std::vector<char>> buffers(out->sqld);
        std::vector<short> nulls(out->sqld);
        for (int i = 0; i < out->sqld; ++i) {
            buffers[i].resize(out->sqlvar[i].sqllen + 2);
            out->sqlvar[i].sqldata = buffers[i].data();
            out->sqlvar[i].sqlind = &nulls[i];
        }
        api_.isc_dsql_execute(status, &transaction, &statement, 3, parameters);
        check(status);
        int rows = 0;
        if (out->sqld > 0)
            while (api_.isc_dsql_fetch(status, &statement, 3, out) == 0)
                ++rows;
        api_.isc_dsql_free_statement(status, &statement, DSQL_drop);
        api_.isc_commit_transaction(status, &transaction);
        check(status);
        return rows;
    }

    // "update TABPOSO set POSOLOGIA = ? where CODIGO = ?" with its two texts.
    void update(const QByteArray& posologia, const QByteArray& codigo) {
        std::vector<char> area(XSQLDA_LENGTH(2));
        auto* in = reinterpret_cast<XSQLDA*>(area.data());
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = 2;
        short present = 0;
        for (int i = 0; i < 2; ++i) {
            const QByteArray& text = i == 0 ? posologia : codigo;
            in->sqlvar[i].sqltype = SQL_TEXT + 1;
            in->sqlvar[i].sqllen = static_cast<short>(text.size());
            in->sqlvar[i].sqldata = const_cast<char*>(text.constData());
            in->sqlvar[i].sqlind = &present;
        }
        run("update TABPOSO set POSOLOGIA = ? where CODIGO = ?", in);
    }

private:
    const ClientLibrary& api_;
    isc_db_handle db_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    if (qEnvironmentVariableIsEmpty("QUELVORA_TEST_SOURCE"))
        qputenv("QUELVORA_TEST_SOURCE", QUELVORA_SOURCE_DIR);

    TestDatabase database;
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

    struct Measure {
        const char* what;
        TableSet* set;
        std::vector<double> ours, raw;
    };
    std::vector<Measure> opens{{"open CompNomes, 10,000 rows, 2 columns", dm.CompNomes, {}, {}},
                               {"open Componentes, 10,000 rows, 63 columns", dm.Componentes, {}, {}}};
    for (int run = 0; run < runs; ++run) {
        for (Measure& m : opens) {
            const QByteArray sql = m.set->SQLDS.CommandText.toUtf8();
            m.raw.push_back(millisecondsOf([&] { raw.run(sql.constData()); }));
            m.ours.push_back(millisecondsOf([&] { m.set->Open(); }));
            if (m.set->RecordCount() != 10000) return 1;
            m.set->Close();
        }
    }

    TableSet& poso = *dm.TabPoso;
    poso.Open();
    std::vector<double> postOurs, postRaw;
    for (int run = 0; run < runs; ++run) {
        poso.MoveTo(run * 37 % 1000);
        const QString codigo = poso.FieldByName("CODIGO").AsString();
        const QString text = QString("Tomar %1 cápsulas ao dia").arg(run);
        postOurs.push_back(millisecondsOf([&] {
            poso.Edit();
            poso.FieldByName("POSOLOGIA").setAsString(text);
            poso.Post();
        }));
        if (poso.ChangeCount() != 0 || poso.RecordCount() != 1000) return 1;
        const QByteArray posologia = toCp1252(text + "!");
        const QByteArray key = toCp1252(codigo);
        postRaw.push_back(millisecondsOf([&] {
            raw.update(posologia, key);
            raw.run("select CODIGO, POSOLOGIA from TABPOSO order by CODIGO");
        }));
    }

    std::printf("%d runs each, best run in milliseconds\n", runs);
    for (const Measure& m : opens)
        std::printf("%-46s table set %7.2f  raw fetch %7.2f  ratio %.2f\n", m.what, best(m.ours), best(m.raw),
                    best(m.ours) / best(m.raw));
    std::printf("%-46s table set %7.2f  raw        %7.2f  ratio %.2f\n",
                "post with write-back, TabPoso 1,000 rows", best(postOurs), best(postRaw),
                best(postOurs) / best(postRaw));
    return 0;
}
