#include "scramble.h"

#include "base/cp1252.h"

#include <vector>

QString EmbaralhaTexto(const QString& text) {
    const QByteArray bytes = toCp1252(text);
    const qsizetype n = bytes.size();
    if (n == 0) return {};
    auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i % n]); };
    // Rotating the whole bit string left by three makes each byte the low five bits of
    // itself followed by the high three bits of the next one (the first for the last).
    std::vector<unsigned char> rotated(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        rotated[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((byteAt(i) << 3) | (byteAt(i + 1) >> 5));
    QString result;
    result.reserve(2 * n);
    for (auto it = rotated.rbegin(); it != rotated.rend(); ++it) {
        result += QChar('A' + (*it >> 4));
        result += QChar('A' + (*it & 0x0F));
    }
    return result;
}
