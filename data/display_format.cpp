/*
 * Formats numbers by a display pattern. parsePattern counts the pattern's zeros, hashes and comma
 * on either side of the point. formatNumber rounds to the allowed decimals, trims optional
 * trailing zeros, pads whole digits and inserts group separators. A double is first made into a
 * Decimal, so the rounding is done in decimal.
 */
#include "display_format.h"

#include <algorithm>

namespace {

struct Pattern {
    int minimumWholeDigits = 0;
    int minimumDecimals = 0;
    int maximumDecimals = 0;
    bool grouping = false;
};

// For example, "#,##0.0#" gives one required whole digit, one to two decimals, and grouping.
Pattern parsePattern(const QString& text) {
    Pattern p;
    const qsizetype point = text.indexOf('.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point + 1);
    // Only zeros count as required whole digits; a "#" before the point adds nothing.
    p.minimumWholeDigits = static_cast<int>(whole.count('0'));
    p.grouping = whole.contains(',');
    p.minimumDecimals = static_cast<int>(decimals.count('0'));
    p.maximumDecimals = p.minimumDecimals + static_cast<int>(decimals.count('#'));
    return p;
}

} // namespace

QString formatNumber(const Decimal& number, const QString& patternText, const QLocale& locale) {
    const Pattern pattern = parsePattern(patternText);
    // Capped at 18 decimals. If rescaling fails, the number keeps its own scale.
    const int scale = std::min(pattern.maximumDecimals, 18);
    const Decimal rounded = number.rescaled(scale).value_or(number);
    QString digits = rounded.toString(); // "-1234.5600"
    const bool negative = digits.startsWith('-');
    if (negative) digits.remove(0, 1);
    const qsizetype point = digits.indexOf('.');
    QString whole = point < 0 ? digits : digits.left(point);
    QString decimals = point < 0 ? QString() : digits.mid(point + 1);
    // For example, with "0.0#", 1.50 becomes 1.5 and 2.00 becomes 2.0.
    while (decimals.size() > pattern.minimumDecimals && decimals.endsWith('0'))
        decimals.chop(1);
    // With no required whole digit, 0.5 under "#.##" shows as ".5".
    if (whole == "0" && pattern.minimumWholeDigits == 0) whole.clear();
    if (whole.size() < pattern.minimumWholeDigits)
        whole = QString(pattern.minimumWholeDigits - whole.size(), '0') + whole;
    if (pattern.grouping)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, locale.groupSeparator());
    QString text = whole;
    if (!decimals.isEmpty()) text += locale.decimalPoint() + decimals;
    // A value that rounds to zero drops its sign, so -0.001 under "0.00" shows 0.00.
    const bool zero = rounded.units == 0;
    return negative && !zero ? '-' + text : text;
}

QString formatNumber(double number, const QString& pattern, const QLocale& locale) {
    const auto exact = Decimal::fromDouble(number, std::min(parsePattern(pattern).maximumDecimals, 18));
    // A double that fromDouble cannot turn into a decimal falls back to 15 significant digits and
    // ignores the pattern.
    return exact ? formatNumber(*exact, pattern, locale) : QString::number(number, 'g', 15);
}
