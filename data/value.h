#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <variant>

// An exact decimal number: `units` counted in steps of 10^-scale. Database NUMERICs
// travel as these, never through a double, so a price is stored as it was typed.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0; // digits after the point, 0 to 18

    // Plain form with exactly `scale` decimals and "." as the point: "-12.50".
    QString toString() const;
    // Shortest form: "12.5", "3".
    QString toShortString() const;
    double toDouble() const;

    // The same number with another scale, rounded half away from zero when digits
    // are dropped; empty when it doesn't fit in 64 bits.
    std::optional<Decimal> rescaled(int newScale) const;

    // An optional sign, digits, and one "." or "," as the point, blanks around; more
    // decimals than `scale` are rounded half away from zero. Empty on anything else
    // or on overflow.
    static std::optional<Decimal> parse(const QString& text, int scale);
    static std::optional<Decimal> fromDouble(double value, int scale);

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }
};

// One value of a column or a statement parameter. Empty (null) is its own state.
class Value {
public:
    using Storage =
        std::variant<std::monostate, QString, std::int64_t, Decimal, double, QDateTime, QByteArray>;

    Value() = default;
    Value(const QString& text) : storage_(text) {}
    Value(const char* text) : storage_(QString::fromUtf8(text)) {}
    Value(std::int64_t number) : storage_(number) {}
    Value(int number) : storage_(std::int64_t{number}) {}
    Value(Decimal number) : storage_(number) {}
    Value(double number) : storage_(number) {}
    Value(const QDateTime& moment) : storage_(moment) {}
    Value(const QByteArray& bytes) : storage_(bytes) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    const Storage& storage() const { return storage_; }
    template <typename T> const T* get() const { return std::get_if<T>(&storage_); }

    // Text of the value: decimals in their shortest form, "." as the point; times as
    // "yyyy-MM-dd hh:mm:ss.zzz"; blobs as code page 1252 text; empty when null.
    QString toText() const;
    // Whole number; decimals and floats are rounded, text is parsed. Empty when the
    // value is null or not a number.
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toDouble() const;
    // Exact decimal of the given scale; empty when null, not a number, or too large.
    std::optional<Decimal> toDecimal(int scale) const;

    // Same kind and same value (decimals compare by number whatever their scale).
    friend bool operator==(const Value& a, const Value& b);
    // Order for searching: null first, then by number or text as the values are.
    friend int compareValues(const Value& a, const Value& b);

private:
    Storage storage_;
};
