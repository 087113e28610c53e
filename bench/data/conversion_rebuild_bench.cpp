// The rebuild of the per-milligram conversion table from 1,000 per-gram rows against
// the same read, delete and inserts made through raw client calls in one transaction.
// Prints the best times and their ratio.
//
//   build/bin/conversion_rebuild_bench [runs]
#include "bench_timing.h"
#include "data/data_module.h"
#include "data/table_rebuilds.h"
#include "raw_client.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Holds one source row between the read and the inserts. The fetch writes the three null
// indicators and the inserts read them back, so a null column stays null in the copy.
struct PerGramRow {
    QByteArray name, unit;
    ISC_INT64 quantity = 0; // hundredths
    short nameNull = 0, unitNull = 0, quantityNull = 0;
};

// A VARCHAR of an output buffer.
QByteArray varying(const std::vector<char>& buffer) {
    // An SQL_VARYING output buffer starts with a two-byte length followed by the text, and that
    // length, not the buffer size, bounds the copy.
    short length = 0;
    std::memcpy(&length, buffer.data(), sizeof length);
    return QByteArray(buffer.data() + 2, length);
}

// Copies UIXGRAMA into UIXGR in one transaction, in this order: every source row is read into
// memory, the target is emptied, then each row is inserted, and the commit makes the delete and
// the inserts visible together. Returns the number of rows copied, or 0 before the delete when the
// source is empty.
int rawRebuild(RawClient& raw) {
    const ClientLibrary& api = raw.api();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    api.isc_start_transaction(status, &transaction, 1, raw.db(), sizeof tpb, tpb);
    check(status);

    std::vector<PerGramRow> rows;
    {
        isc_stmt_handle read = 0;
        api.isc_dsql_allocate_statement(status, raw.db(), &read);
        std::vector<char> area(XSQLDA_LENGTH(3));
        auto* out = reinterpret_cast<XSQLDA*>(area.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 3;
        api.isc_dsql_prepare(status, &transaction, &read, 0, "select VITAMINA, UNID, QDEGRAMA from UIXGRAMA",
                             3, out);
        check(status);
        std::vector<std::vector<char>> buffers(3);
        PerGramRow row;
        short* nulls[] = {&row.nameNull, &row.unitNull, &row.quantityNull};
        for (int i = 0; i < 3; ++i) {
            // The two extra bytes leave room for the VARCHAR length prefix. The fixed-size INT64
            // column just gets slack.
            buffers[i].resize(out->sqlvar[i].sqllen + 2);
            out->sqlvar[i].sqldata = buffers[i].data();
            out->sqlvar[i].sqlind = nulls[i];
        }
        api.isc_dsql_execute(status, &transaction, &read, 3, nullptr);
        check(status);
        // A fetch returns 0 for each row and nonzero at the end. The one PerGramRow is reused, so
        // each pushed copy carries the indicators the fetch just set.
        while (api.isc_dsql_fetch(status, &read, 3, out) == 0) {
            row.name = varying(buffers[0]);
            row.unit = varying(buffers[1]);
            std::memcpy(&row.quantity, buffers[2].data(), sizeof row.quantity);
            rows.push_back(row);
        }
        api.isc_dsql_free_statement(status, &read, DSQL_drop);
    }
    if (rows.empty()) return 0;
    isc_stmt_handle clear = 0;
    api.isc_dsql_allocate_statement(status, raw.db(), &clear);
    api.isc_dsql_prepare(status, &transaction, &clear, 0, "delete from UIXGR", 3, nullptr);
    api.isc_dsql_execute(status, &transaction, &clear, 3, nullptr);
    check(status);
    api.isc_dsql_free_statement(status, &clear, DSQL_drop);

    isc_stmt_handle insert = 0;
    api.isc_dsql_allocate_statement(status, raw.db(), &insert);
    api.isc_dsql_prepare(status, &transaction, &insert, 0,
                         "insert into UIXGR (VITAMINA, UNID, QDEGR) values (?, ?, ?)", 3, nullptr);
    check(status);
    std::vector<char> area(XSQLDA_LENGTH(3));
    auto* in = reinterpret_cast<XSQLDA*>(area.data());
    in->version = SQLDA_VERSION1;
    in->sqln = in->sqld = 3;
    for (const PerGramRow& row : rows) {
        // Converts per gram to per milligram by dividing by 1000, rounding half away from zero, in
        // hundredths. For example, 1234 (12.34 per gram) becomes (1234 + 500) / 1000 = 1, written
        // as 0.01, and -1500 becomes -2000 / 1000 = -2.
        ISC_INT64 perMilligram = (row.quantity + (row.quantity >= 0 ? 500 : -500)) / 1000;
        in->sqlvar[0] = {};
        // SQL_TEXT + 1 marks the parameter as nullable, so its indicator is read. The length is
        // the text's byte count.
        in->sqlvar[0].sqltype = SQL_TEXT + 1;
        in->sqlvar[0].sqllen = static_cast<short>(row.name.size());
        in->sqlvar[0].sqldata = const_cast<char*>(row.name.constData());
        in->sqlvar[0].sqlind = const_cast<short*>(&row.nameNull);
        in->sqlvar[1] = {};
        in->sqlvar[1].sqltype = SQL_TEXT + 1;
        in->sqlvar[1].sqllen = static_cast<short>(row.unit.size());
        in->sqlvar[1].sqldata = const_cast<char*>(row.unit.constData());
        in->sqlvar[1].sqlind = const_cast<short*>(&row.unitNull);
        in->sqlvar[2] = {};
        in->sqlvar[2].sqltype = SQL_INT64 + 1;
        // Scale -2 says the INT64 counts hundredths, the same unit as the source column.
        in->sqlvar[2].sqlscale = -2;
        in->sqlvar[2].sqllen = sizeof perMilligram;
        in->sqlvar[2].sqldata = reinterpret_cast<char*>(&perMilligram);
        in->sqlvar[2].sqlind = const_cast<short*>(&row.quantityNull);
        // The same prepared statement runs once per row; only the descriptor's data pointers
        // change between rows.
        api.isc_dsql_execute(status, &transaction, &insert, 3, in);
        check(status);
    }
    api.isc_dsql_free_statement(status, &insert, DSQL_drop);
    api.isc_commit_transaction(status, &transaction);
    check(status);
    return static_cast<int>(rows.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = benchRuns(argc, argv);

    TestDatabase database;
    // Fills UIXGRAMA with 1,000 rows whose names are numbered and padded to four digits, so every
    // rebuild must report 1,000.
    database.execute("execute block as declare i integer = 0; begin "
                     "while (i < 1000) do begin "
                     "insert into UIXGRAMA values ('Substância ' || lpad(:i, 4, '0'), :i * 12.34, 'UI'); "
                     "i = i + 1; end end");
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    Connection& ours = dm.SQLConnection1.connection();
    RawClient raw(database.settings());

    std::vector<double> oursTimes, rawTimes;
    for (int run = 0; run < runs; ++run) {
        // Each run times the raw rebuild first, then ours. A count other than 1,000 ends the
        // program with status 1 instead of timing a wrong result.
        rawTimes.push_back(millisecondsOf([&] {
            if (rawRebuild(raw) != 1000) std::exit(1);
        }));
        oursTimes.push_back(millisecondsOf([&] {
            if (rebuildPerMilligramTable(ours) != 1000) std::exit(1);
        }));
    }
    const double bestOurs = best(oursTimes), bestRaw = best(rawTimes);
    std::printf("%d runs each, best run in milliseconds\n", runs);
    // The ratio is ours over raw, so a value below 1 means the data layer's rebuild was faster.
    std::printf("%-46s ours %7.2f  raw %7.2f  ratio %.2f\n", "rebuild of UIXGR from 1,000 UIXGRAMA rows",
                bestOurs, bestRaw, bestOurs / bestRaw);
    return 0;
}
