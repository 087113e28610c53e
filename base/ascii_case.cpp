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
