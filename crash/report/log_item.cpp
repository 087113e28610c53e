/*
 * Writes numbered groups of items as aligned text and encodes multi-line values as indented
 * continuation lines. AddGroup and AddItem only collect, encoding each value as it is added. Text
 * later splits every "head: value" back into lines, so the continuation lines keep their leading
 * space. DecodeItemValue turns written text back into the value.
 */
#include "crash/report/log_item.h"

#include <algorithm>

namespace {

// Always returns at least one line. CR LF, a lone CR or a lone LF each end a line, so "a\r\nb\n"
// gives "a", "b" and "". Control characters and DEL become spaces; the cast keeps bytes above 127
// from counting as control characters.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
        }
    }
    return lines;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string EncodeItemValue(std::string_view value) {
    // Trailing line ends are dropped first, so "abc\r\n" stays the one-line value "abc".
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
        value.remove_suffix(1);
    std::vector<std::string> lines = splitLines(value);
    // A one-line value keeps its ": " unchanged.
    if (lines.size() == 1) return lines.front();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // "a: b\n\nc" becomes "a:_b", "." and "c", written as "a:_b\r\n .\r\n c"; a line of only
        // spaces also becomes ".".
        replaceAll(line, ": ", ":_");
        if (line.find_first_not_of(' ') == std::string::npos) line = ".";
        if (i > 0) text += std::string(kCrLf) + " ";
        text += line;
    }
    return text;
}

std::string DecodeItemValue(std::string_view written) {
    const std::string continuation = std::string(kCrLf) + " ";
    // Without a continuation the text was a one-line value and comes back unchanged.
    if (written.find(continuation) == std::string_view::npos) return std::string(written);
    std::string value;
    for (std::size_t at = 0;;) {
        const std::size_t end = written.find(continuation, at);
        std::string line(
            written.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        replaceAll(line, ":_", ": ");
        // A lone "." turns back into an empty line.
        value += line == "." ? std::string() : line;
        if (end == std::string_view::npos) break;
        value += kCrLf;
        at = end + continuation.size();
    }
    return value;
}

void TLogItem::AddGroup(int number, std::string_view title) {
    Groups_.push_back({number, std::string(title), {}});
}

void TLogItem::AddItem(std::string_view name, std::string_view value) {
    // An item added before any group is dropped.
    if (Groups_.empty()) return;
    Groups_.back().Items.push_back({std::string(name), EncodeItemValue(value)});
}

std::string TLogItem::Text() const {
    std::string text;
    for (const TGroup& group : Groups_) {
        if (group.Items.empty()) continue;
        std::vector<std::string> heads;
        // colon is the longest head; padding every head to it aligns the ": ". For example, "  1.1
        // Start Date" (16) and "  1.2 Version" (13) are both padded to 16.
        std::size_t colon = 0;
        for (std::size_t i = 0; i < group.Items.size(); ++i) {
            heads.push_back("  " + std::to_string(group.Number) + "." + std::to_string(i + 1) + " " +
                            group.Items[i].Name);
            colon = std::max(colon, heads.back().size());
        }
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < heads.size(); ++i) {
            heads[i].resize(colon, ' ');
            // splitLines breaks an encoded value at its CR LFs, and the continuation lines keep
            // their leading space.
            for (const std::string& line : splitLines(heads[i] + ": " + group.Items[i].Value))
                lines.push_back(line);
        }
        const std::string header = group.Title + ":";
        // The dash rule is as wide as the widest of the header and the item lines.
        std::size_t width = header.size();
        for (const std::string& line : lines)
            width = std::max(width, line.size());

        // A CR LF before every group but the first leaves one empty line between groups.
        if (!text.empty()) text += kCrLf;
        text += header + std::string(kCrLf) + std::string(width, '-') + std::string(kCrLf);
        for (const std::string& line : lines)
            text += line + std::string(kCrLf);
    }
    return text;
}
