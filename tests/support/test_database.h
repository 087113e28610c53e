#pragma once

#include "data/connection.h"
#include "data/value.h"

#include <QString>
#include <QStringList>
#include <vector>

class TSQLConnection;

// A database of its own for one test, on the loopback server: a fresh file under
// /tmp with every table of the program (and the demo rows when asked), dropped when
// the object goes away.
class TestDatabase {
public:
    enum class Rows { None, Demo };
    explicit TestDatabase(Rows rows = Rows::None);
    // The database `file` on `server` ("127.0.0.1/port") rather than a new file on the
    // shared server.
    TestDatabase(Rows rows, const QString& server, const QString& file);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // "127.0.0.1:/tmp/quelvora-test-....fdb", as a "Database" parameter takes it.
    QString path() const { return server_ + ':' + file_; }
    QString server() const { return server_; }
    QString file() const { return file_; }
    ConnectionSettings settings() const;
    // Points a connection's "Database" parameter at this database.
    void pointAt(TSQLConnection& connection) const;

    // A second attachment of the test's own, to set up rows and to look at what the
    // program wrote, the way another program of the suite would.
    Connection& connection();
    std::int64_t execute(const QString& sql, const std::vector<Value>& parameters = {});
    std::vector<std::vector<Value>> query(const QString& sql, const std::vector<Value>& parameters = {});
    // The first column of every row of `sql`, as text, read through an attachment made
    // for this look alone: the server may have been restarted since the last one.
    QStringList firstColumnAnew(const QString& sql);

private:
    QString server_;
    QString file_;
    Connection connection_;
};

// The folder of the source tree, from the test's environment.
QString sourceRoot();
