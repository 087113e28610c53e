// The per-milligram conversion table rebuilt from the per-gram one, on the loopback
// server, with a second connection standing for the other programs of the suite.
#include "data/database_error.h"
#include "data/statement.h"
#include "data/table_rebuilds.h"

#include "tests/support/tcp_relay.h"
#include "tests/support/test_database.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ConversionRebuild : public ::testing::Test {
protected:
    ConversionRebuild() { connection.open(database.settings()); }

    QStringList perMilligram() {
        QStringList rows;
        for (const auto& row : database.query(
                 "select VITAMINA || '|' || coalesce(UNID, '-') || '|' || coalesce(QDEGR, '-') from UIXGR "
                 "order by VITAMINA"))
            rows << row[0].toText();
        return rows;
    }

    TestDatabase database;
    Connection connection;
};

} // namespace

TEST_F(ConversionRebuild, CopiesAThousandthOfEachQuantityRoundedToTheColumn) {
    const struct {
        const char* name;
        const char* perGram; // null: empty
        const char* perMilligram;
    } cases[] = {
        {"Vitamina A", "500", "0.50"},
        {"Boundary up", "5", "0.01"},                      // 0.005
        {"Boundary odd", "15", "0.02"},                    // 0.015, which a double holds as 0.01499...
        {"Boundary below", "4.99", "0.00"},                // 0.00499
        {"Just below", "14.99", "0.01"},                   // 0.01499
        {"Negative", "-15", "-0.02"},                      // half away from zero
        {"Largest", "9999999999999.99", "10000000000.00"}, // 9999999999.99999
        {"No quantity", nullptr, "-"},
    };
    database.execute("insert into UIXGR values ('Old row', 1, 'UI')");
    QStringList expected;
    for (const auto& c : cases) {
        database.execute("insert into UIXGRAMA (VITAMINA, UNID, QDEGRAMA) values (?, 'UI', ?)",
                         {Value(QString(c.name)), c.perGram ? Value(QString(c.perGram)) : Value()});
        expected << QString("%1|UI|%2").arg(c.name, c.perMilligram);
    }
    expected.sort();

    EXPECT_EQ(rebuildPerMilligramTable(connection), std::size(cases));
    EXPECT_EQ(perMilligram(), expected) << "the old row is gone, one row per substance";
}

TEST_F(ConversionRebuild, AnEmptyPerGramTableLeavesThePerMilligramOneAlone) {
    database.execute("insert into UIXGR values ('Vitamina A', 3.33, 'UI')");
    EXPECT_EQ(rebuildPerMilligramTable(connection), 0);
    EXPECT_EQ(perMilligram(), QStringList{"Vitamina A|UI|3.33"});
}

// Other programs read UIXGR while it is rebuilt: they must see the old table or the new
// one. The rebuild is held in its middle by another program's lock on one of the rows
// it inserts, and the connection is cut there.
TEST_F(ConversionRebuild, AConnectionCutInTheMiddleLeavesTheOldTableWhichReadersSawThroughout) {
    database.execute("execute block as declare i integer = 0; begin "
                     "while (i < 400) do begin "
                     "insert into UIXGRAMA values ('Substancia ' || lpad(:i, 3, '0'), :i * 10, 'UI'); "
                     "if (i < 250) then insert into UIXGR values ('Antiga ' || lpad(:i, 3, '0'), :i, 'UFC'); "
                     "i = i + 1; end end");
    const QStringList before = perMilligram();
    ASSERT_EQ(before.size(), 250);

    Connection other;
    other.open(database.settings());
    Transaction holding(other);
    holding.start();
    {
        Statement insert(other);
        insert.prepare(holding, "insert into UIXGR (VITAMINA) values ('Substancia 300')");
        insert.execute(holding);
    }
    TcpRelay server;
    ConnectionSettings throughRelay = database.settings();
    throughRelay.database = server.server() + ':' + database.file();
    Connection rebuilding;
    rebuilding.open(throughRelay);

    std::atomic<bool> done = false;
    std::atomic<int> waitingSeen = 0;
    QStringList seenMeanwhile;
    std::thread reader([&] {
        TestDatabase& watcher = database;
        for (int i = 0; i < 500 && !done; ++i) {
            const auto waiting =
                watcher.query("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                              "MON$SQL_TEXT starting with 'insert into UIXGR (VITAMINA, UNID'");
            if (waiting[0][0] != Value(0)) {
                waitingSeen = 1;
                seenMeanwhile = perMilligram(); // 300 rows are deleted and copied by now
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        server.stop();
    });
    try {
        rebuildPerMilligramTable(rebuilding);
        ADD_FAILURE() << "the rebuild should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    done = true;
    reader.join();
    holding.rollback();

    ASSERT_EQ(waitingSeen, 1) << "the rebuild never waited on the held row";
    EXPECT_EQ(seenMeanwhile, before) << "a reader saw a part of the rebuild";
    EXPECT_EQ(perMilligram(), before);
}

// Two programs closing in gram mode at once: each rebuild sees the other's lock; the one
// that loses fails as a whole, and the table is the full rebuild either way.
TEST_F(ConversionRebuild, TwoProgramsRebuildingAtOnceLeaveOneWholeTable) {
    database.execute(
        "execute block as declare i integer = 0; begin while (i < 300) do begin "
        "insert into UIXGRAMA values ('Substancia ' || lpad(:i, 3, '0'), :i * 10, 'UI'); "
        "insert into UIXGR values ('Antiga ' || lpad(:i, 3, '0'), :i, 'UFC'); i = i + 1; end end");
    std::atomic<int> succeeded = 0, failed = 0;
    auto rebuild = [&] {
        Connection own;
        own.open(database.settings());
        try {
            rebuildPerMilligramTable(own);
            ++succeeded;
        } catch (const DatabaseError&) {
            ++failed;
        }
    };
    std::thread first(rebuild), second(rebuild);
    first.join();
    second.join();
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(succeeded + failed, 2);
    const QStringList rows = perMilligram();
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows.front(), "Substancia 000|UI|0.00");
    EXPECT_EQ(rows.back(), "Substancia 299|UI|2.99");
}
