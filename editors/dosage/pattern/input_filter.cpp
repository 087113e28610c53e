/*
 * Validates typed or pasted text for a field: the control's own character rule runs first, then
 * numeric fields are checked character by character against the whole and decimal digits their
 * column allows.
 */
#include "input_filter.h"

#include <QLocale>

InputFilter::InputFilter(const FieldDef& field, std::function<void(QChar&)> typed, QObject* parent)
    : QValidator(parent), field_(field), typed_(std::move(typed)) {}

bool InputFilter::needed(const FieldDef& field, const std::function<void(QChar&)>& typed) {
    return typed || field.kind == FieldKind::Integer || field.kind == FieldKind::Decimal ||
           field.kind == FieldKind::Float;
}

QValidator::State InputFilter::validate(QString& input, int&) const {
    if (typed_)
        for (QChar& character : input)
            typed_(character);
    const bool integer = field_.kind == FieldKind::Integer;
    // Text and other non-numeric kinds are accepted as they stand once rewritten; the result is
    // only ever Acceptable or Invalid.
    if (!integer && field_.kind != FieldKind::Decimal && field_.kind != FieldKind::Float) return Acceptable;
    const QString locale = QLocale().decimalPoint();
    const QChar separator = locale.size() == 1 ? locale[0] : QChar('.');
    // Digits before and after the separator; a 32-bit whole number has up to ten.
    const int whole = integer ? 10 : field_.kind == FieldKind::Decimal ? field_.size - field_.scale : 18;
    // For a Decimal of size 8 and scale 2 this allows six digits before the separator and two
    // after; Float allows eighteen on each side.
    const int decimals = integer ? 0 : field_.kind == FieldKind::Decimal ? field_.scale : 18;
    int before = 0, after = 0;
    bool point = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        QChar& character = input[i];
        // A minus counts only as the first character and is not a digit, so "-" alone or empty
        // text is accepted.
        if (character == '-' && i == 0) continue;
        if (character == '.' || character == ',') {
            if (point || decimals == 0) return Invalid;
            character = separator;
            point = true;
            continue;
        }
        if (character < '0' || character > '9') return Invalid;
        if (++(point ? after : before) > (point ? decimals : whole)) return Invalid;
    }
    return Acceptable;
}
