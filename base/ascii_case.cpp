#include "ascii_case.h"

#include "cp1252.h"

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

bool inCodePage(QChar ch) {
    return ch == '?' || cp1252Byte(ch) != '?';
}

// The other case of a letter of the code page, when the code page holds it. Qt's
// tables, not the locale's: "i" is "I" under any LANG.
QChar otherCase(QChar letter, QChar changed) {
    return changed != letter && inCodePage(letter) && inCodePage(changed) ? changed : letter;
}

QChar lowerCaseName(QChar letter) {
    return otherCase(letter, letter.toLower());
}

} // namespace

QChar upperCaseName(QChar letter) {
    return otherCase(letter, letter.toUpper());
}

QString upperCaseName(QString name) {
    for (QChar& ch : name)
        ch = upperCaseName(ch);
    return name;
}

QString lowerCaseName(QString name) {
    for (QChar& ch : name)
        ch = lowerCaseName(ch);
    return name;
}

int compareNames(const QString& a, const QString& b) {
    auto length = [](const QString& text) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == ' ')
            --end;
        return end;
    };
    const qsizetype na = length(a), nb = length(b);
    for (qsizetype i = 0; i < std::min(na, nb); ++i) {
        const int x = cp1252Byte(upperCaseName(a[i])), y = cp1252Byte(upperCaseName(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (na != nb) return na < nb ? -1 : 1;
    // Letters outside the code page, which the server never holds, still differ.
    const int order = QStringView(upperCaseName(a)).left(na).compare(QStringView(upperCaseName(b)).left(nb));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool sameName(const QString& a, const QString& b) {
    return compareNames(a, b) == 0;
}

QString CapitalizaNome(const QString& name) {
    QString capitalised = lowerCaseName(name);
    if (capitalised.isEmpty()) return capitalised;
    capitalised[0] = upperCaseName(capitalised[0]);
    if (lowerCaseName(capitalised.left(8)) == "vitamina" && capitalised.size() >= 10)
        capitalised[9] = upperCaseName(capitalised[9]);
    return capitalised;
}
