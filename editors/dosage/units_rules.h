#pragma once

#include <QString>

class DBGrid;

// Units are written in lower case, except the homeopathic scale units "CH", "D",
// "DH", "LM" and "FC", which the conversions table keeps in upper case.
QString unitCase(const QString& unit);

// Gives a grid its own rules, if it has any: DBGrid17KeyPress (Enter lower-cases and
// posts the unit) and DBGrid13ColExit (the unit-case rule when a unit column of the
// conversions grid is left).
void applyGridRules(DBGrid& grid);
