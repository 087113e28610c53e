/*
 * Builds the insert, update and delete statements of a write-back as SQL with "?" placeholders and
 * a matching list of parameter values. Update and delete find their row through the shared where
 * builder, which uses the key columns under key-only mode and otherwise every non-blob column,
 * with the values as last read. The field, original and value vectors are indexed together and
 * must be the same length.
 */
#include "write_back.h"

#include <QStringList>

namespace {

// Key only: the key columns; all columns: every column that can be compared.
std::vector<int> findingColumns(const std::vector<FieldDef>& fields, UpdateMode mode) {
    std::vector<int> columns;
    if (mode == UpdateMode::KeyOnly)
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
            if (fields[i].key) columns.push_back(i);
    // Blob columns are left out because they are not compared in a where clause.
    if (columns.empty()) // a statement that left its key columns out: find by all of them
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
            if (fields[i].kind != FieldKind::Blob) columns.push_back(i);
    return columns;
}

void addWhere(ChangeStatement& statement, const std::vector<FieldDef>& fields, UpdateMode mode,
              const std::vector<Value>& original) {
    QStringList conditions;
    for (int i : findingColumns(fields, mode)) {
        // A null original can't match "= ?" in SQL, so it is tested with "is null" and adds no
        // parameter.
        if (original[i].isNull()) {
            conditions << fields[i].name + " is null";
        } else {
            conditions << fields[i].name + " = ?";
            statement.parameters.push_back(original[i]);
        }
    }
    statement.sql += " where " + conditions.join(" and ");
}

} // namespace

ChangeStatement insertStatement(const QString& table, const std::vector<FieldDef>& fields,
                                const std::vector<Value>& values) {
    ChangeStatement statement;
    QStringList names, marks;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Null values are left out of the insert, so those columns take their database defaults;
        // with all values null the statement becomes "default values".
        if (values[i].isNull()) continue;
        names << fields[i].name;
        marks << "?";
        statement.parameters.push_back(values[i]);
    }
    statement.sql = names.isEmpty() ? "insert into " + table + " default values"
                                    : "insert into " + table + " (" + names.join(", ") + ") values (" +
                                          marks.join(", ") + ")";
    return statement;
}

ChangeStatement updateStatement(const QString& table, const std::vector<FieldDef>& fields, UpdateMode mode,
                                const std::vector<Value>& original, const std::vector<Value>& values) {
    ChangeStatement statement;
    QStringList assignments;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Value equality requires the same kind, so a changed kind counts as a change even with an
        // equal number.
        if (values[i] == original[i]) continue;
        assignments << fields[i].name + " = ?";
        statement.parameters.push_back(values[i]);
    }
    // An empty sql tells the caller there is nothing to send.
    if (assignments.isEmpty()) return {};
    statement.sql = "update " + table + " set " + assignments.join(", ");
    // The where parameters follow the set parameters, matching the order of the placeholders in
    // the text.
    addWhere(statement, fields, mode, original);
    return statement;
}

ChangeStatement deleteStatement(const QString& table, const std::vector<FieldDef>& fields, UpdateMode mode,
                                const std::vector<Value>& original) {
    ChangeStatement statement;
    statement.sql = "delete from " + table;
    addWhere(statement, fields, mode, original);
    return statement;
}
