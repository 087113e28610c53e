#pragma once

#include <QString>

// The suite's scrambling of user names and passwords: the text's bits rotated left by
// three, its bytes taken from the last to the first, each byte written as two letters
// "A" to "P". "ABC" gives "BKBCAK".
QString EmbaralhaTexto(const QString& text);
