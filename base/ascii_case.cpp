/*
 * Changes case in two ways: for codes, ASCII letters only; for names, Qt's case mapping held
 * within code page 1252. compareNames then orders upper-cased names by their code page bytes.
 */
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
    // cp1252Byte turns every foreign character into '?', so '?' itself is tested apart to count as
    // inside.
    return ch == '?' || cp1252Byte(ch) != '?';
}

// The other case of a letter of the code page, when the code page holds it. Qt's
// tables, not the locale's: "i" is "I" under any LANG.
QChar otherCase(QChar letter, QChar changed) {
    // 'µ' upper-cases to Greek capital mu, which the code page lacks, so 'µ' is kept; 'é' and 'É'
    // are both inside, so they swap.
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
    return compareCodePageTexts(upperCaseName(a), upperCaseName(b));
}

bool sameName(const QString& a, const QString& b) {
    return compareNames(a, b) == 0;
}

QString CapitalizaNome(const QString& name) {
    QString capitalised = lowerCaseName(name);
    if (capitalised.isEmpty()) return capitalised;
    capitalised[0] = upperCaseName(capitalised[0]);
    // Index 9 is the character after index 8, whatever 8 holds: "VITAMINA c" becomes "Vitamina C".
    if (lowerCaseName(capitalised.left(8)) == "vitamina" && capitalised.size() >= 10)
        capitalised[9] = upperCaseName(capitalised[9]);
    return capitalised;
}
