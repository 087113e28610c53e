#pragma once

#include <QString>

// The suite changes the case of the letters "a" to "z" only; accented letters stay as
// they are.
QString upperCaseAscii(QString text);
QString lowerCaseAscii(QString text);

// A substance name as the suite writes it: the first letter in upper case, the rest in
// lower case, and after "Vitamina " the letter of the vitamin in upper case again.
QString CapitalizaNome(const QString& name);
