#pragma once

#include "field_reader.h"
#include "sql_connection.h"
#include "statement.h"

#include <QString>
#include <vector>

// A free query on the connection: set its text (and, for values typed by the user,
// its parameters), open it, read the fields of its rows by name, close it. Opening
// reads every row in a transaction of its own, committed at once.
class TSQLQuery {
public:
    explicit TSQLQuery(TSQLConnection& connection) : connection_(connection) {}

    QString SQL;               // set while closed
    std::vector<Value> Params; // values of the "?" in SQL, in order; Close clears them

    void Open();
    void Close();
    bool Active() const { return active_; }

    void First() { current_ = 0; }
    void Next();
    bool Eof() const { return current_ >= rows_.size(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // The field of the current row; throws TableSetError "Field 'X' not found".
    QueryField FieldByName(const QString& name) const;
    const std::vector<Column>& columns() const { return columns_; }

    // Runs SQL as a statement that returns no rows, committed by itself; returns the
    // rows it affected.
    std::int64_t ExecSQL();

private:
    TSQLConnection& connection_;
    std::vector<Column> columns_;
    std::vector<std::vector<Value>> rows_;
    std::size_t current_ = 0;
    bool active_ = false;
};

// The rows of a query run in a transaction of its own, committed once they are read;
// `columns` receives the query's columns when given.
std::vector<std::vector<Value>> fetchAll(Connection& connection, const QString& sql,
                                         const std::vector<Value>& parameters = {},
                                         std::vector<Column>* columns = nullptr);

// Runs one statement that returns no rows in a transaction of its own; returns the
// rows it affected.
std::int64_t executeStatement(Connection& connection, const QString& sql,
                              const std::vector<Value>& parameters = {});
