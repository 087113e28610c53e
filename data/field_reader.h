#pragma once

#include "value.h"

#include <QString>
#include <cstdint>

// Text of a value as a field reads it: numbers in their shortest form with the
// locale's decimal point; "" when empty.
QString textOf(const Value& value);

// How a field of the current row is read, the same for the free query and the
// table sets. An empty field reads as "" or 0.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual Value value() const = 0;
    virtual QString FieldName() const = 0;

    bool IsNull() const { return value().isNull(); }
    // Numbers in their shortest form with the locale's decimal point.
    QString AsString() const;
    // Throws ConversionError "'%s' is not a valid integer value" for a text that is
    // not a whole number.
    std::int64_t AsInteger() const;
    // Throws ConversionError "'%s' is not a valid floating point value".
    double AsFloat() const;
    // Exact: a NUMERIC column's value as stored. Throws like AsFloat.
    Decimal AsDecimal() const;
};

// A field of the free query's current row.
class QueryField : public FieldReader {
public:
    QueryField(QString name, Value value) : name_(std::move(name)), value_(std::move(value)) {}
    Value value() const override { return value_; }
    QString FieldName() const override { return name_; }

private:
    QString name_;
    Value value_;
};
