#pragma once

#include <QString>

// Codes, units, modes and passwords change the case of the letters "a" to "z" only;
// accented letters stay as they are.
QString upperCaseAscii(QString text);
QString lowerCaseAscii(QString text);

// Names change case as the server's UPPER and LOWER do on the code page of its text
// columns: accented letters too ("cafeína", "CAFEÍNA"), but never into a letter the code
// page lacks ("ß" and "µ" stay). The same whatever the locale.
QChar upperCaseName(QChar letter);
QString upperCaseName(QString name);
QString lowerCaseName(QString name);

// Names compared as the server compares them once both are upper-cased: by their code
// page bytes, trailing blanks ignored. Negative, zero or positive.
int compareNames(const QString& a, const QString& b);
bool sameName(const QString& a, const QString& b);

// A substance name as the suite writes it: the first letter in upper case, the rest in
// lower case, and after "Vitamina " the letter of the vitamin in upper case again.
QString CapitalizaNome(const QString& name);
