/*
 * Finds, reads and rewrites the items of a finished report's general section by walking its CR LF
 * lines. findItem tracks the current group title from each "Title:" line followed by dashes, and
 * it parses item lines with ParseItemLine. The lookups by number and by group and name are
 * callbacks that stop it. Writing by name first finds the item's number and then replaces that
 * value's span in place, while InsertGroupAfterGeneral works on raw text positions.
 */
#include "crash/report/report_items.h"

#include "crash/report/general_section.h"
#include "crash/report/log_item.h"

#include <algorithm>
#include <cctype>

namespace {

// An item line of the general section: "  2.7 ID    : value".
struct TItemLine {
    std::string_view Group; // the title of the group the line is in
    std::string_view Number;
    std::string_view Name; // without the spaces that align the ": "
    std::size_t ValueBegin = 0;
    std::size_t ValueEnd = 0;
};

// Empty text is rejected, so "2." and ".7" never pass as numbers.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Calls found(item) for each item line of the general section and the groups after it (up
// to the first table row), with positions in the report, until found answers true.
template <typename Found> bool findItem(std::string_view report, Found found) {
    // title stays empty until the first dash line, so items above any group have an empty Group.
    std::string_view title, previous;
    for (std::size_t at = 0; at < report.size();) {
        std::size_t end = report.find(kCrLf, at);
        if (end == std::string_view::npos) end = report.size();
        const std::string_view line = report.substr(at, end - at);
        // The first table row ends the search, so the call stack and later tables are never
        // scanned.
        if (line.starts_with('|')) return false;
        // A group's title is the line above its row of dashes.
        if (!line.empty() && line.find_first_not_of('-') == std::string_view::npos &&
            previous.ends_with(':')) {
            title = previous.substr(0, previous.size() - 1);
        } else if (const std::optional<TDadeviItemLine> parsed = ParseItemLine(line)) {
            // ValueBegin turns the value's offset in the line into a report position: a line at
            // 100 whose value starts 14 characters in gives 114.
            const TItemLine item{.Group = title,
                                 .Number = parsed->Number,
                                 .Name = parsed->Name,
                                 .ValueBegin =
                                     at + static_cast<std::size_t>(parsed->Value.data() - line.data()),
                                 .ValueEnd = end};
            if (found(item)) return true;
        }
        previous = line;
        // Past the last line, at goes beyond the size and the loop ends; for a repeated number the
        // first one found wins.
        at = end + kCrLf.size();
    }
    return false;
}

bool findItemValue(std::string_view report, std::string_view number, std::size_t& begin, std::size_t& end) {
    return findItem(report, [&](const TItemLine& item) {
        if (item.Number != number) return false;
        begin = item.ValueBegin;
        end = item.ValueEnd;
        return true;
    });
}

} // namespace

std::optional<TDadeviItemLine> ParseItemLine(std::string_view line) {
    if (!line.starts_with("  ")) return std::nullopt;
    // The number runs from column 2 to the first space after it, and the ": " must come later. "
    // 2.7 ID    : v" gives "2.7", "ID" and "v".
    const std::size_t space = line.find(' ', 2);
    const std::size_t colon = line.find(": ");
    if (space == std::string_view::npos || colon == std::string_view::npos || colon < space)
        return std::nullopt;
    const std::string_view number = line.substr(2, space - 2);
    const std::size_t dot = number.find('.');
    // The part after the first dot must be digits only, so "2.7.1" is rejected.
    if (dot == std::string_view::npos || !isDigits(number.substr(0, dot)) ||
        !isDigits(number.substr(dot + 1)))
        return std::nullopt;
    std::string_view name = line.substr(space + 1, colon - space - 1);
    while (name.ends_with(' '))
        name.remove_suffix(1);
    return TDadeviItemLine{.Number = number, .Name = name, .Value = line.substr(colon + 2)};
}

std::optional<std::string> ReadItem(std::string_view report, std::string_view number) {
    std::size_t begin = 0, end = 0;
    if (!findItemValue(report, number, begin, end)) return std::nullopt;
    return std::string(report.substr(begin, end - begin));
}

bool WriteItem(std::string& report, std::string_view number, std::string_view value) {
    std::size_t begin = 0, end = 0;
    if (!findItemValue(report, number, begin, end)) return false;
    // The value is encoded before it replaces the old span, so the report's length can change.
    report.replace(begin, end - begin, EncodeItemValue(value));
    return true;
}

std::optional<std::string> ItemNumber(std::string_view report, const TDadeviItemName& wanted) {
    std::optional<std::string> number;
    findItem(report, [&](const TItemLine& item) {
        // The group and the name must both match the report's own texts, so a report in another
        // language gives no number.
        if (item.Group != wanted.Group || item.Name != wanted.Name) return false;
        number = std::string(item.Number);
        return true;
    });
    return number;
}

std::optional<std::string> ReadItem(std::string_view report, const TDadeviItemName& item) {
    const std::optional<std::string> number = ItemNumber(report, item);
    return number ? ReadItem(report, *number) : std::nullopt;
}

bool WriteItem(std::string& report, const TDadeviItemName& item, std::string_view value) {
    const std::optional<std::string> number = ItemNumber(report, item);
    return number && WriteItem(report, *number, value);
}

bool InsertGroupAfterGeneral(std::string& report, std::string_view group, std::string_view callStackTitle) {
    const std::string crlf(kCrLf);
    // The general section's end is found as an empty line followed by "Title:" and CR LF.
    const std::size_t callStack = report.find(crlf + crlf + std::string(callStackTitle) + ":" + crlf);
    if (callStack == std::string::npos) return false;
    // Groups inserted before carry the number 8; the general section ends where the first begins.
    const std::size_t inserted = report.find(crlf + "  " + std::to_string(kDadeviCustomGroupNumber) + ".1 ");
    // If no group was inserted earlier, find returns npos and fails this test. Otherwise the blank
    // line above that group's first item "8.1" is located, and the new group plus CR LF goes right
    // after it, ahead of the older group.
    if (inserted < callStack) {
        const std::size_t header = report.rfind(crlf + crlf, inserted);
        if (header != std::string::npos) {
            report.insert(header + 2 * crlf.size(), std::string(group) + crlf);
            return true;
        }
    }
    // When no earlier group comes first, the insert lands after the first CR LF of the blank line,
    // prefixed by its own CR LF.
    report.insert(callStack + crlf.size(), crlf + std::string(group));
    return true;
}
