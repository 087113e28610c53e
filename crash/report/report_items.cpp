#include "crash/report/report_items.h"

#include "crash/report/general_section.h"
#include "crash/report/log_item.h"

namespace {

// Where the value of an item starts and ends in the text.
bool findItemValue(std::string_view report, std::string_view number, std::size_t& begin, std::size_t& end) {
    const std::string key = std::string(kCrLf) + "  " + std::string(number) + " ";
    const std::size_t at = report.find(key);
    if (at == std::string_view::npos) return false;
    const std::size_t lineEnd = report.find(kCrLf, at + key.size());
    const std::size_t colon = report.find(": ", at + key.size());
    if (colon == std::string_view::npos || (lineEnd != std::string_view::npos && colon > lineEnd))
        return false;
    begin = colon + 2;
    end = lineEnd == std::string_view::npos ? report.size() : lineEnd;
    return true;
}

} // namespace

std::optional<std::string> ReadItem(std::string_view report, std::string_view number) {
    std::size_t begin = 0, end = 0;
    if (!findItemValue(report, number, begin, end)) return std::nullopt;
    return std::string(report.substr(begin, end - begin));
}

bool WriteItem(std::string& report, std::string_view number, std::string_view value) {
    std::size_t begin = 0, end = 0;
    if (!findItemValue(report, number, begin, end)) return false;
    report.replace(begin, end - begin, EncodeItemValue(value));
    return true;
}

bool InsertGroupAfterGeneral(std::string& report, std::string_view group, std::string_view callStackTitle) {
    const std::string crlf(kCrLf);
    const std::size_t callStack = report.find(crlf + crlf + std::string(callStackTitle) + ":" + crlf);
    if (callStack == std::string::npos) return false;
    // Groups inserted before carry the number 8; the general section ends where the first begins.
    const std::size_t inserted = report.find(crlf + "  " + std::to_string(kDadeviCustomGroupNumber) + ".1 ");
    if (inserted < callStack) {
        const std::size_t header = report.rfind(crlf + crlf, inserted);
        if (header != std::string::npos) {
            report.insert(header + 2 * crlf.size(), std::string(group) + crlf);
            return true;
        }
    }
    report.insert(callStack + crlf.size(), crlf + std::string(group));
    return true;
}
