// The connection and the table sets across a stop and a start of the database server:
// a server of the test's own, a second instance on a port of its own.
#include "data/data_module.h"
#include "data/database_error.h"

#include "tests/support/firebird_server.h"
#include "tests/support/test_database.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class ServerRestart : public testing::Test {
protected:
    void SetUp() override { database.pointAt(dm.SQLConnection1); }

    QStringList colours() { return database.firstColumnAnew("select COR from CORCAP order by COR"); }
    void restart() {
        server.stop();
        server.start();
    }

    FirebirdServer server;
    TestDatabase database{TestDatabase::Rows::Demo, server.server(), server.suiteDatabaseFile()};
    TDM dm;
};

TEST_F(ServerRestart, PendingChangeOfACachedSetIsWrittenOnceTheServerIsBack) {
    TableSet& set = *dm.CorCap;
    set.Open();
    set.Edit();
    set.FieldByName("COR").setAsString("anil");

    server.stop();
    try {
        set.Post();
        FAIL() << "the write-back should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    EXPECT_EQ(set.ChangeCount(), 1) << "the change stays pending";
    EXPECT_FALSE(dm.SQLConnection1.Connected());

    server.start();
    // The next post writes the pending change with its own.
    set.Edit();
    set.Post();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(colours(), (QStringList{"anil", "branca", "verde", "vermelha"}));
}

TEST_F(ServerRestart, EveryAccessAfterARestartReattaches) {
    TableSet& set = *dm.CorCap;
    set.Open();
    EXPECT_EQ(set.RecordCount(), 4);
    restart();
    // The free query, a statement and a set that reopens, each on a fresh attachment.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(dm.ExecutaComando("update CORCAP set PRIORIDADE = PRIORIDADE"), 4);
    std::printf("reattach and statement: %lld ms\n", static_cast<long long>(timer.elapsed()));
    set.Close();
    set.Open();
    EXPECT_EQ(set.RecordCount(), 4);
}

} // namespace
