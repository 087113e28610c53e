#pragma once

#include <QString>

// The suite changes the case of the letters "a" to "z" only; accented letters stay as
// they are.
QString upperCaseAscii(QString text);
QString lowerCaseAscii(QString text);
