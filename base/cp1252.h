#pragma once

#include <QByteArray>
#include <QString>

// The Windows Latin code page of the suite's files and of the database's text columns.
QString fromCp1252(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray toCp1252(const QString& text);
// The byte of one character in the code page; "?" for characters outside it.
unsigned char cp1252Byte(QChar character);
// The server's order of two texts (-1, 0, 1): by their code page bytes, trailing blanks ignored.
int compareCodePageTexts(const QString& a, const QString& b);
