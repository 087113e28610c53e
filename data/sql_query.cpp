/*
 * Runs a query's text over the connection's one attachment. Open reads every row at once with
 * fetchAll and keeps the columns and a cursor position into the cached rows. ExecSQL hands the
 * text to executeStatement. Both helpers start a transaction of their own, prepare and execute the
 * statement, and commit only after the rows or the affected count have been taken.
 */
#include "sql_query.h"

#include "table_set_error.h"

void TSQLQuery::Open() {
    // A second Open while active reads nothing again; Close comes first to rerun the query with
    // new text.
    if (active_) return;
    // connection() opens or reattaches the database before the rows are read, so a closed
    // connection is not an error here.
    rows_ = fetchAll(connection_.connection(), SQL, Params, &columns_);
    current_ = 0;
    active_ = true;
}

void TSQLQuery::Close() {
    // The next user sets a statement of its own, and its parameters with it.
    Params.clear();
    active_ = false;
    columns_.clear();
    rows_.clear();
    current_ = 0;
}

void TSQLQuery::Next() {
    // Stops one past the last row, where Eof() turns true; further calls leave it there.
    if (current_ < rows_.size()) ++current_;
}

QueryField TSQLQuery::FieldByName(const QString& name) const {
    // Names match without regard to case; at Eof the field holds a null value instead of reading
    // past the cached rows.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return QueryField(columns_[i].name, Eof() ? Value() : rows_[current_][i]);
    throw TableSetError(QString("Field '%1' not found").arg(name));
}

std::int64_t TSQLQuery::ExecSQL() {
    return executeStatement(connection_.connection(), SQL, Params);
}

std::int64_t executeStatement(Connection& connection, const QString& sql,
                              const std::vector<Value>& parameters) {
    Transaction transaction(connection);
    transaction.start();
    Statement statement(connection);
    statement.prepare(transaction, sql);
    statement.execute(transaction, parameters);
    // Taken before the commit, so the count is that of this one execution.
    const std::int64_t rows = statement.affectedRows();
    transaction.commit();
    return rows;
}

std::vector<std::vector<Value>> fetchAll(Connection& connection, const QString& sql,
                                         const std::vector<Value>& parameters, std::vector<Column>* columns) {
    Transaction transaction(connection);
    transaction.start();
    Statement statement(connection);
    statement.prepare(transaction, sql);
    statement.execute(transaction, parameters);
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (statement.fetch(row))
        rows.push_back(row);
    transaction.commit();
    if (columns) *columns = statement.columns();
    return rows;
}
