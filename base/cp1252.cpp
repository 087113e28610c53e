#include "cp1252.h"

#include <algorithm>
#include <array>

namespace {

// 0x80..0x9F; the five unassigned bytes map to the control character of the same
// value, as Windows does.
constexpr std::array<char16_t, 32> high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString fromCp1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return text;
}

unsigned char cp1252Byte(QChar character) {
    const char16_t u = character.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == u) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

QByteArray toCp1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text)
        bytes.append(static_cast<char>(cp1252Byte(ch)));
    return bytes;
}

// The server orders the text columns (code page 1252, its default collation) by their
// bytes, and compares them with trailing blanks ignored ("A" equals "A "); code points
// differ from those bytes for the characters of 0x80 to 0x9F ("Œ", "Š", the dashes).
// Characters outside the code page, which the server never holds, still differ.
int compareCodePageTexts(const QString& a, const QString& b) {
    auto length = [](const QString& text) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == ' ')
            --end;
        return end;
    };
    const qsizetype na = length(a), nb = length(b);
    for (qsizetype i = 0; i < std::min(na, nb); ++i) {
        const int x = cp1252Byte(a[i]), y = cp1252Byte(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (na != nb) return na < nb ? -1 : 1;
    const int order = QStringView(a).left(na).compare(QStringView(b).left(nb));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
