#pragma once

// The table layout shared by the call stack, modules and processes sections, and the
// header of a section that is switched off.
//   crash/report/report_table.h: TReportTable, EmptySectionHeader.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// "Title:", a dash line one longer than the title, and an empty line.
std::string EmptySectionHeader(std::string_view title);

class TReportTable {
public:
    struct TColumn {
        std::string Heading;
        std::size_t MinWidth = 0;
        bool ZeroPadded = false; // data cells are right-aligned with zeros to the column width
    };

    explicit TReportTable(std::vector<TColumn> columns);

    void AddRow(std::vector<std::string> cells);
    // A title row spanning the table (a thread's title), followed by a dash row and, unless
    // it is the first row, preceded by one.
    void AddTitle(std::string title);

    // The title, ":" CR LF, the rows between dash lines, and an empty line after.
    std::string Text(std::string_view title) const;

private:
    struct TRow {
        bool Title = false;
        std::vector<std::string> Cells;
    };
    std::vector<TColumn> Columns_;
    std::vector<TRow> Rows_;
};
