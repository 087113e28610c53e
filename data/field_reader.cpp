/*
 * Reads a field's value in the form the caller asks for. An empty value reads as "" or zero, and
 * ConversionError is thrown when the value cannot take the requested form.
 */
#include "field_reader.h"

#include "base/errors.h"

#include <QLocale>

QString textOf(const Value& value) {
    QString text = value.toText();
    // Only decimals and doubles get the locale's decimal point; other values keep their own text.
    if (value.get<Decimal>() || value.get<double>()) text.replace('.', QLocale().decimalPoint());
    return text;
}

QString FieldReader::AsString() const {
    return textOf(value());
}

std::int64_t FieldReader::AsInteger() const {
    const Value v = value();
    if (v.isNull()) return 0;
    if (auto n = v.toInteger()) return *n;
    throw ConversionError(QString("'%1' is not a valid integer value").arg(v.toText()).toStdString());
}

double FieldReader::AsFloat() const {
    const Value v = value();
    if (v.isNull()) return 0;
    if (auto n = v.toDouble()) return *n;
    throw ConversionError(QString("'%1' is not a valid floating point value").arg(v.toText()).toStdString());
}

Decimal FieldReader::AsDecimal() const {
    const Value v = value();
    if (v.isNull()) return {};
    if (auto d = v.get<Decimal>()) return *d;
    // An integer becomes an exact decimal at scale 0, so 42 is units 42.
    if (auto n = v.get<std::int64_t>()) return Decimal{*n, 0};
    // Any other value, such as text, is converted at scale 8.
    if (auto d = v.toDecimal(8)) return *d;
    throw ConversionError(QString("'%1' is not a valid floating point value").arg(v.toText()).toStdString());
}
