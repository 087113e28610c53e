/*
 * Parses SMTP reply text: linesOf splits on '\n' and drops a trailing '\r', and the three exported
 * readers inspect those lines for the code, for completeness and for EHLO keywords.
 */
#include "crash/net/smtp_reply.h"

#include <vector>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The lines of a reply without their line ends; a last line without one is included.
std::vector<std::string_view> linesOf(std::string_view reply) {
    std::vector<std::string_view> lines;
    while (!reply.empty()) {
        std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        reply.remove_prefix(end + 1);
    }
    return lines;
}

int leadingNumber(std::string_view text) {
    int value = 0;
    std::size_t digits = 0;
    // At most 9 digits, so the value fits an int (999999999 at most).
    for (; digits < text.size() && digits < 9 && isDigit(text[digits]); ++digits)
        value = value * 10 + (text[digits] - '0');
    return digits == 0 ? -1 : value;
}

} // namespace

int SmtpReplyCode(std::string_view reply) {
    const std::vector<std::string_view> lines = linesOf(reply);
    // Only the last non-empty line is tried: "250 OK" or "250" gives 250, and any other form stops
    // the scan and falls back.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->empty()) continue;
        if (line->size() >= 3 && isDigit((*line)[0]) && isDigit((*line)[1]) && isDigit((*line)[2]) &&
            (line->size() == 3 || (*line)[3] == ' '))
            return leadingNumber(*line);
        break;
    }
    // Fallback on the text before the first space: "421 busy" gives 421, while "250-a\r\n" has no
    // space and holds non-digits, giving -1.
    const std::size_t space = reply.find(' ');
    const std::string_view front = reply.substr(0, space);
    for (char c : front)
        if (!isDigit(c)) return -1;
    return leadingNumber(front);
}

bool SmtpReplyComplete(std::string_view reply) {
    if (reply.empty() || reply.back() != '\n') return false;
    const std::vector<std::string_view> lines = linesOf(reply);
    const std::string_view last = lines.empty() ? std::string_view() : lines.back();
    // "250-SIZE\r\n" is incomplete and "250-SIZE\r\n250 OK\r\n" is complete.
    return !(last.size() >= 4 && isDigit(last[0]) && isDigit(last[1]) && isDigit(last[2]) && last[3] == '-');
}

bool SmtpReplyOffers(std::string_view reply, std::string_view keyword) {
    for (std::string_view line : linesOf(reply)) {
        if (line.size() < 4) continue;
        // Skips the three-digit code and its '-' or ' ' separator.
        std::string_view rest = line.substr(4);
        if (rest.size() < keyword.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < keyword.size() && same; ++i) {
            // ASCII letters only are upper-cased, so the compare ignores case.
            const char a = rest[i] >= 'a' && rest[i] <= 'z' ? char(rest[i] - 32) : rest[i];
            const char b = keyword[i] >= 'a' && keyword[i] <= 'z' ? char(keyword[i] - 32) : keyword[i];
            same = a == b;
        }
        // The keyword must be a whole word: "250-STARTTLS" matches, but "250-STARTTLSX" does not.
        if (same && (rest.size() == keyword.size() || rest[keyword.size()] == ' ')) return true;
    }
    return false;
}
