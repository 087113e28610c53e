/*
 * Splits a finished report into CR LF lines and finds section titles by the same text indexes the
 * report was written with. Lookups therefore match only when the settings hold the same text
 * table.
 */
#include "crash/report/report_reader.h"

#include "crash/report/log_item.h"

std::vector<std::string> ReportLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Because the loop runs while at <= size, text ending in CR LF gives a final empty line, and
    // empty text gives one empty line.
    while (at <= text.size()) {
        const std::size_t end = text.find(kCrLf, at);
        lines.emplace_back(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + kCrLf.size();
    }
    return lines;
}

bool IsDashLine(const std::string& line) {
    return !line.empty() && line.find_first_not_of('-') == std::string::npos;
}

std::string TrimRight(std::string text) {
    // For a string of spaces only, npos + 1 wraps to 0, so the whole string is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> TableCells(const std::string& row) {
    std::vector<std::string> cells;
    // Starting at 1 skips the leading '|'; text after the last '|' is dropped, so "|a |b |" gives
    // "a" and "b".
    std::size_t at = 1;
    while (at < row.size()) {
        const std::size_t end = row.find('|', at);
        if (end == std::string::npos) break;
        cells.push_back(TrimRight(row.substr(at, end - at)));
        at = end + 1;
    }
    return cells;
}

TReportReader::TReportReader(std::string_view report, const TDadeviReportSettings& settings)
    : Lines_(ReportLines(report)), Settings_(settings) {}

std::size_t TReportReader::Section(std::size_t title) const {
    const std::string header = std::string(Settings_.Text(title)) + ":";
    for (std::size_t i = 0; i + 1 < Lines_.size(); ++i)
        if (Lines_[i] == header && IsDashLine(Lines_[i + 1])) return i;
    return Lines_.size();
}

std::size_t TReportReader::LineStartingWith(std::size_t title) const {
    const std::string header = std::string(Settings_.Text(title)) + ":";
    for (std::size_t i = 0; i < Lines_.size(); ++i)
        if (Lines_[i].starts_with(header)) return i;
    return Lines_.size();
}
