/*
 * Encodes bytes as standard Base64, with '+', '/' and '=' padding, turning each three input bytes
 * into four digits. Base64Lines encodes the whole input first and then cuts the text into lines
 * separated by CR LF.
 */
#include "crash/net/base64.h"

std::string Base64Encode(std::string_view data) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes yields four characters; for example 5 bytes give 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Only complete groups are taken here; 0 to 2 bytes remain for the padded tail.
    for (; i + 2 < data.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(data[i]) << 16 |
                               static_cast<unsigned char>(data[i + 1]) << 8 |
                               static_cast<unsigned char>(data[i + 2]);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += kDigits[(group >> 6) & 63];
        out += kDigits[group & 63];
    }
    // One leftover byte gives two digits then "=="; two leftover bytes give three digits then "=".
    if (const std::size_t rest = data.size() - i; rest > 0) {
        const unsigned group = static_cast<unsigned char>(data[i]) << 16 |
                               (rest > 1 ? static_cast<unsigned char>(data[i + 1]) << 8 : 0u);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += rest > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Lines(std::string_view data, std::size_t lineLength) {
    const std::string encoded = Base64Encode(data);
    std::string out;
    // lineLength must not be zero: it is both a divisor and the loop step.
    out.reserve(encoded.size() + encoded.size() / lineLength * 2);
    for (std::size_t at = 0; at < encoded.size(); at += lineLength) {
        if (at > 0) out += "\r\n";
        // append stops at the end of encoded, so the last line may be shorter.
        out.append(encoded, at, lineLength);
    }
    return out;
}
