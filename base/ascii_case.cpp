#include "ascii_case.h"

QString upperCaseAscii(QString text) {
    for (QChar& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = QChar(ch.unicode() - 'a' + 'A');
    return text;
}

QString lowerCaseAscii(QString text) {
    for (QChar& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = QChar(ch.unicode() - 'A' + 'a');
    return text;
}

namespace {
QChar upperAscii(QChar ch) {
    return ch >= 'a' && ch <= 'z' ? QChar(ch.unicode() - 'a' + 'A') : ch;
}
} // namespace

QString CapitalizaNome(const QString& name) {
    QString capitalised = lowerCaseAscii(name);
    if (capitalised.isEmpty()) return capitalised;
    capitalised[0] = upperAscii(capitalised[0]);
    if (lowerCaseAscii(capitalised.left(8)) == "vitamina" && capitalised.size() >= 10)
        capitalised[9] = upperAscii(capitalised[9]);
    return capitalised;
}
