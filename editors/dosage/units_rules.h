#pragma once

#include <QString>

class DBGrid;
class QKeyEvent;
class QWidget;
class TableEditors;

// Units are written in lower case, except the homeopathic scale units "CH", "D",
// "DH", "LM" and "FC", which the conversions table keeps in upper case.
QString unitCase(const QString& unit);

// Enter in the units grid lower-cases the current unit and posts it at once; in the
// locked grid it does nothing.
bool DBGrid17KeyPress(TableEditors& editors, QWidget& grid, QKeyEvent& key);
// Leaving a unit column of the unlocked conversions grid writes the unit in its case.
void DBGrid13ColExit(DBGrid& grid, const QString& field);
