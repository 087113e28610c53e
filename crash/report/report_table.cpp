/*
 * Lays out the report's tables as text. AddRow and AddTitle collect the rows, and Text sizes each
 * column to its widest heading or cell and renders everything at once, so the widths depend on
 * every row added before the call.
 */
#include "crash/report/report_table.h"

#include "crash/report/log_item.h"

#include <algorithm>

std::string EmptySectionHeader(std::string_view title) {
    return std::string(title) + ":" + std::string(kCrLf) + std::string(title.size() + 1, '-') +
           std::string(kCrLf) + std::string(kCrLf);
}

TReportTable::TReportTable(std::vector<TColumn> columns) : Columns_(std::move(columns)) {}

void TReportTable::AddRow(std::vector<std::string> cells) {
    // Cells are padded or cut to the column count, so Text can index every column; control
    // characters become spaces so each row stays on one line.
    cells.resize(Columns_.size());
    for (std::string& cell : cells)
        std::replace_if(
            cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; },
            ' ');
    Rows_.push_back({false, std::move(cells)});
}

void TReportTable::AddTitle(std::string title) {
    Rows_.push_back({true, {std::move(title)}});
}

std::string TReportTable::Text(std::string_view title) const {
    std::vector<std::size_t> widths;
    for (std::size_t c = 0; c < Columns_.size(); ++c) {
        // MinWidth sets a floor for the column; title rows do not widen columns.
        std::size_t width = std::max(Columns_[c].MinWidth, Columns_[c].Heading.size());
        for (const TRow& row : Rows_)
            if (!row.Title) width = std::max(width, row.Cells[c].size());
        widths.push_back(width);
    }
    // The leading '|' plus each column and its closing '|': widths 3 and 5 give 1 + 4 + 6 = 11.
    std::size_t rowWidth = 1;
    for (const std::size_t width : widths)
        rowWidth += width + 1;

    const std::string crlf(kCrLf);
    const std::string dashes = std::string(rowWidth, '-') + crlf;
    auto row = [&](const std::vector<std::string>& cells, bool heading = false) {
        std::string line = "|";
        for (std::size_t c = 0; c < widths.size(); ++c) {
            std::string cell = cells[c];
            if (cell.size() < widths[c])
                cell = Columns_[c].ZeroPadded && !heading ? std::string(widths[c] - cell.size(), '0') + cell
                                                          : cell + std::string(widths[c] - cell.size(), ' ');
            line += cell + "|";
        }
        return line + crlf;
    };

    std::vector<std::string> headings;
    for (const TColumn& column : Columns_)
        headings.push_back(column.Heading);
    std::string text = std::string(title) + ":" + crlf + dashes + row(headings, true) + dashes;
    for (std::size_t r = 0; r < Rows_.size(); ++r) {
        if (!Rows_[r].Title) {
            text += row(Rows_[r].Cells);
            continue;
        }
        std::string line = Rows_[r].Cells.front();
        // rowWidth - 2 is the space between the two bars; a shorter title is filled with spaces,
        // and a longer one is kept whole.
        if (line.size() < rowWidth - 2) line.resize(rowWidth - 2, ' ');
        if (r > 0) text += dashes;
        text += "|" + line + "|" + crlf + dashes;
    }
    // A closing dash line comes after the rows, then CR LF twice.
    return text + dashes + crlf + crlf;
}
