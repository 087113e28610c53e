#pragma once

// Reading a finished report text back: its lines, its sections by title and the cells of
// its table rows. The XML copy and the detailed dialog's pages read the report so.
//   crash/report/report_reader.h: ReportLines, IsDashLine, TrimRight, TableCells, TReportReader.

#include "crash/report/report_settings.h"

#include <string>
#include <string_view>
#include <vector>

// The lines of a text whose lines end with CR LF.
std::vector<std::string> ReportLines(std::string_view text);

// A line of dashes only.
bool IsDashLine(const std::string& line);

std::string TrimRight(std::string text);

// The cells of a table row "|a |b |", trailing spaces cut.
std::vector<std::string> TableCells(const std::string& row);

// One report's lines with the positions of its section titles.
class TReportReader {
public:
    TReportReader(std::string_view report, const TDadeviReportSettings& settings);

    // The line index of "Title:" followed by a dash line, or Lines().size().
    std::size_t Section(std::size_t title) const;
    // The index of the first line that starts with "Title:", or Lines().size().
    std::size_t LineStartingWith(std::size_t title) const;
    const std::vector<std::string>& Lines() const { return Lines_; }
    const TDadeviReportSettings& Settings() const { return Settings_; }

private:
    std::vector<std::string> Lines_;
    const TDadeviReportSettings& Settings_;
};
