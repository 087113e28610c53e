#pragma once

#include "field_kind.h"

#include <QString>

// A column of a table set as the program holds it.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0;  // characters of text; digits of a decimal
    int scale = 0; // digits after the point of a decimal
    bool required = false;
    bool key = false;
    QString displayFormat;
};
