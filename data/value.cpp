/*
 * Implements exact decimal numbers and the conversions and ordering of a column value. Decimal
 * work goes through 128-bit integers, so scaling and rounding can overflow only at the final check
 * against int64, where an empty result is returned. Parsing, rescaling and conversion from double
 * all meet in the same half-away-from-zero rounding. Value converts between its kinds on request,
 * and compareValues picks a text, time, float or exact comparison from the kinds of its two
 * operands.
 */
#include "value.h"

#include "base/cp1252.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// Callers pass exponents from 0 to 36; 10^36 still fits in a signed 128-bit integer, which tops
// out near 1.7e38.
Wide powerOfTen(int exponent) {
    Wide result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

bool fitsInt64(Wide v) {
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// Divides rounding half away from zero.
Wide divideRounded(Wide value, Wide divisor) {
    // Division truncates toward zero and the remainder takes the value's sign, so both directions
    // are checked: 25/10 gives 2 rem 5, rounded up to 3; -25/10 gives -2 rem -5, rounded down to
    // -3. The divisor is a positive power of ten in every call.
    Wide quotient = value / divisor;
    const Wide remainder = value % divisor;
    if (remainder * 2 >= divisor)
        ++quotient;
    else if (remainder * 2 <= -divisor)
        --quotient;
    return quotient;
}

Wide scaledTo(const Decimal& d, int scale) {
    return Wide(d.units) * powerOfTen(scale - d.scale);
}

} // namespace

QString Decimal::toString() const {
    const bool negative = units < 0;
    // Through the unsigned magnitude so that the most negative value prints too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : units;
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        // Pads so a digit stays before the point: units 5 at scale 2 gives "5", then "005", then
        // "0.05".
        if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, '0') + digits;
        digits.insert(digits.size() - scale, '.');
    }
    return negative ? '-' + digits : digits;
}

QString Decimal::toShortString() const {
    QString text = toString();
    if (scale > 0) {
        // Trailing zeros only exist after the point when scale > 0: "12.50" becomes "12.5", "3.00"
        // becomes "3." and then "3".
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    return text == "-0" ? "0" : text;
}

double Decimal::toDouble() const {
    // Through the text so that the nearest double is taken, not a product of two
    // rounded ones.
    return toString().toDouble();
}

std::optional<Decimal> Decimal::rescaled(int newScale) const {
    if (newScale < 0 || newScale > 18) return std::nullopt;
    // Growing the scale multiplies exactly; shrinking rounds: 2.675 (2675, scale 3) to scale 2
    // gives 2675/10 = 267 rem 5, so 268, that is 2.68.
    const Wide value =
        newScale >= scale ? scaledTo(*this, newScale) : divideRounded(units, powerOfTen(scale - newScale));
    if (!fitsInt64(value)) return std::nullopt;
    return Decimal{static_cast<std::int64_t>(value), newScale};
}

std::optional<Decimal> Decimal::parse(const QString& input, int scale) {
    const QString text = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    Wide value = 0;
    int decimals = 0;
    bool point = false, anyDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '.' || c == ',') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        anyDigit = true;
        // Keeps the accumulator below 2^100 before each step, so value * 10 + digit stays within
        // 128 bits; longer digit strings are refused.
        if (value > Wide(1) << 100) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (point) ++decimals;
    }
    // More than 36 decimals would need a power of ten beyond 128 bits.
    if (!anyDigit || scale < 0 || scale > 18 || decimals > 36) return std::nullopt;
    if (negative) value = -value;
    // The sign is applied first, so rounding is symmetric: "1,005" at scale 2 is 1005 with 3
    // decimals, 1005/10 rounds to 101, giving 1.01; "-1,005" gives -1.01.
    value = decimals > scale ? divideRounded(value, powerOfTen(decimals - scale))
                             : value * powerOfTen(scale - decimals);
    if (!fitsInt64(value)) return std::nullopt;
    return Decimal{static_cast<std::int64_t>(value), scale};
}

std::optional<Decimal> Decimal::fromDouble(double value, int scale) {
    if (!std::isfinite(value)) return std::nullopt;
    // A few digits beyond the scale, so that 2.675 (stored as 2.67499999...) rounds
    // the way the user wrote it.
    return parse(QString::number(value, 'f', scale + 6), scale);
}

// Both sides are brought to the larger scale in 128 bits, so 1.5 (15, scale 1) and 1.50 (150,
// scale 2) both become 150 and compare equal.
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    const int scale = std::max(a.scale, b.scale);
    const Wide x = scaledTo(a, scale), y = scaledTo(b, scale);
    return x < y   ? std::strong_ordering::less
           : x > y ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
}

QString Value::toText() const {
    struct {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& s) const { return s; }
        QString operator()(std::int64_t n) const { return QString::number(n); }
        QString operator()(const Decimal& d) const { return d.toShortString(); }
        QString operator()(double d) const { return QString::number(d, 'g', 15); }
        QString operator()(const QDateTime& t) const { return t.toString("yyyy-MM-dd hh:mm:ss.zzz"); }
        QString operator()(const QByteArray& b) const { return QString::fromLatin1(b); }
    } visitor;
    return std::visit(visitor, storage_);
}

std::optional<std::int64_t> Value::toInteger() const {
    if (auto n = get<std::int64_t>()) return *n;
    if (auto d = get<Decimal>()) {
        const auto whole = d->rescaled(0);
        // Rounds to whole units: 2.5 becomes 3 and -2.5 becomes -3.
        return whole ? std::optional(whole->units) : std::nullopt;
    }
    if (auto f = get<double>()) {
        // The 9.2e18 bound keeps llround within the int64 range, which ends near 9.22e18.
        if (!std::isfinite(*f) || std::fabs(*f) > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(std::llround(*f));
    }
    if (auto s = get<QString>()) {
        bool ok = false;
        const qlonglong number = s->trimmed().toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(number) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> Value::toDouble() const {
    if (auto n = get<std::int64_t>()) return static_cast<double>(*n);
    if (auto d = get<Decimal>()) return d->toDouble();
    if (auto f = get<double>()) return *f;
    if (auto s = get<QString>()) {
        QString text = s->trimmed();
        // A comma is taken as the point, so "3,5" reads as 3.5.
        text.replace(',', '.');
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

std::optional<Decimal> Value::toDecimal(int scale) const {
    // An integer moved to a large scale can overflow: 10^10 at scale 18 needs 10^28 units and
    // gives empty.
    if (auto n = get<std::int64_t>()) return Decimal{*n, 0}.rescaled(scale);
    if (auto d = get<Decimal>()) return d->rescaled(scale);
    if (auto f = get<double>()) return Decimal::fromDouble(*f, scale);
    if (auto s = get<QString>()) return Decimal::parse(*s, scale);
    return std::nullopt;
}

bool operator==(const Value& a, const Value& b) {
    // Different kinds are never equal, so integer 1 and decimal 1 differ; within decimals the
    // number decides, so 1.5 equals 1.50.
    if (a.storage_.index() != b.storage_.index()) return false;
    if (auto d = a.get<Decimal>()) return *d == *b.get<Decimal>();
    return a.storage_ == b.storage_;
}

int compareValues(const Value& a, const Value& b) {
    // Nulls sort first: a null against a non-null gives 0 - 1 = -1; two nulls give 0.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    // One text or blob side is enough to compare both as text, so integer 10 against text "9"
    // compares the texts "10" and "9".
    if (a.get<QString>() || b.get<QString>() || a.get<QByteArray>() || b.get<QByteArray>())
        return compareCodePageTexts(a.toText(), b.toText());
    if (auto x = a.get<QDateTime>(), y = b.get<QDateTime>(); x && y) return *x < *y ? -1 : *y < *x ? 1 : 0;
    // A float on either side turns both into doubles; a side that can't convert counts as 0.
    if (a.get<double>() || b.get<double>()) {
        const double x = a.toDouble().value_or(0), y = b.toDouble().value_or(0);
        return x < y ? -1 : y < x ? 1 : 0;
    }
    // Integers and decimals are compared exactly, an integer at scale 0 and a decimal at its own
    // scale; any value with no decimal form counts as zero.
    const Decimal x = a.toDecimal(a.get<Decimal>() ? a.get<Decimal>()->scale : 0).value_or(Decimal{});
    const Decimal y = b.toDecimal(b.get<Decimal>() ? b.get<Decimal>()->scale : 0).value_or(Decimal{});
    const auto order = x <=> y;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
