#pragma once

#include "value.h"

#include <QLocale>
#include <QString>

// Shows a number through a display pattern: "0" a digit always shown, "#" a digit
// shown only when significant, "," digit grouping, "." the decimal point; the
// locale gives the separators. Rounds half away from zero, exactly for decimals.
QString formatNumber(const Decimal& number, const QString& pattern, const QLocale& locale = QLocale());
QString formatNumber(double number, const QString& pattern, const QLocale& locale = QLocale());
