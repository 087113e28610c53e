#pragma once

#include "data/table_set.h"

#include <QValidator>
#include <functional>

// What a cell or box bound to a field lets in, typed or pasted alike: each character
// through the control's own rule (`typed`, if any), then for a number only what its
// column can hold: digits, the locale's decimal separator (the other separator is
// taken for it) where the column has decimals, a leading minus, and no more digits
// than the column's size and scale.
class InputFilter : public QValidator {
public:
    InputFilter(const FieldDef& field, std::function<void(QChar&)> typed, QObject* parent);
    State validate(QString& input, int& position) const override;

    // Whether a field needs one: numbers, or a control that rewrites what is typed.
    static bool needed(const FieldDef& field, const std::function<void(QChar&)>& typed);

private:
    FieldDef field_;
    std::function<void(QChar&)> typed_;
};
