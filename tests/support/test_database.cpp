/*
 * Creates one test database per object by running the source tree's create-database.sh, and drops
 * it again in the destructor through isql-fb. runTool runs either tool, feeds its standard input
 * and throws with the tool's merged output when it fails. connection(), execute() and query()
 * share one lazily opened attachment, while firstColumnAnew() opens a fresh one on each call.
 */
#include "test_database.h"

#include "data/sql_connection.h"
#include "data/sql_query.h"

#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <stdexcept>
#include <unistd.h>

namespace {

// Waits up to 10 s for the start and 60 s for the end. A nonzero exit or a crash throws with
// stdout and stderr merged into the message.
QString runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) throw std::runtime_error(("cannot start " + program).toStdString());
    if (!input.isEmpty()) process.write(input);
    // Closing stdin gives the tool end of input after the script.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + output).toStdString());
    return output;
}

} // namespace

QString sourceRoot() {
    const QString root = qEnvironmentVariable("QUELVORA_TEST_SOURCE");
    if (root.isEmpty()) throw std::runtime_error("QUELVORA_TEST_SOURCE is not set");
    return root;
}

// The server comes from QUELVORA_FB_SERVER, falling back to 127.0.0.1. An empty file asks for a
// new one.
TestDatabase::TestDatabase(Rows rows)
    : TestDatabase(rows, qEnvironmentVariable("QUELVORA_FB_SERVER", "127.0.0.1"), QString()) {}

TestDatabase::TestDatabase(Rows rows, const QString& server, const QString& file)
    : server_(server), file_(file) {
    // Process id, per-process counter and 8 random hex digits keep names apart, e.g. pid 4242,
    // first database, random 0x1a2b gives /tmp/quelvora-test-4242-0-00001a2b.fdb.
    static QAtomicInt counter;
    if (file_.isEmpty())
        file_ = QString("/tmp/quelvora-test-%1-%2-%3.fdb")
                    .arg(getpid())
                    .arg(counter.fetchAndAddRelaxed(1))
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    QStringList arguments{sourceRoot() + "/tools/create-database.sh", path()};
    if (rows == Rows::Demo) arguments << "--demo";
    runTool("bash", arguments);
}

TestDatabase::~TestDatabase() {
    // The test's own attachment is closed first, so it does not keep the drop from going through.
    connection_.close();
    try {
        runTool("isql-fb", {"-q", "-user", "SYSDBA", "-password", "quillsand", path()}, "drop database;\n");
    } catch (const std::exception&) {
        // Still attached somewhere (a test that failed half-way): remove the file; we
        // run as the superuser that the server's files allow.
        QFile::remove(file_);
    }
}

ConnectionSettings TestDatabase::settings() const {
    ConnectionSettings s;
    s.database = path();
    s.user = "SYSDBA";
    s.password = "quillsand";
    return s;
}

void TestDatabase::pointAt(TSQLConnection& connection) const {
    connection.Params.setValue("Database", path());
}

// Opened on first use and reopened if it has been closed.
Connection& TestDatabase::connection() {
    if (!connection_.isOpen()) connection_.open(settings());
    return connection_;
}

std::int64_t TestDatabase::execute(const QString& sql, const std::vector<Value>& parameters) {
    return executeStatement(connection(), sql, parameters);
}

std::vector<std::vector<Value>> TestDatabase::query(const QString& sql,
                                                    const std::vector<Value>& parameters) {
    return fetchAll(connection(), sql, parameters);
}

QStringList TestDatabase::firstColumnAnew(const QString& sql) {
    Connection look;
    look.open(settings());
    QStringList found;
    for (const auto& row : fetchAll(look, sql))
        found << row[0].toText();
    return found;
}
