#pragma once

#include "field_def.h"
#include "table_set_catalog.h"
#include "value.h"

#include <QString>
#include <vector>

// One statement of a write-back, with its values as parameters.
struct ChangeStatement {
    QString sql; // empty when there is nothing to send
    std::vector<Value> parameters;
};

// "insert into" the table the columns that were given a value.
ChangeStatement insertStatement(const QString& table, const std::vector<FieldDef>& fields,
                                const std::vector<Value>& values);
// "update" the columns whose value changed, the row found by its finding columns
// as last read.
ChangeStatement updateStatement(const QString& table, const std::vector<FieldDef>& fields, UpdateMode mode,
                                const std::vector<Value>& original, const std::vector<Value>& values);
ChangeStatement deleteStatement(const QString& table, const std::vector<FieldDef>& fields, UpdateMode mode,
                                const std::vector<Value>& original);
