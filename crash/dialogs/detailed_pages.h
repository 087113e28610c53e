#pragma once

// The pages of the detailed dialog, made from the report text: the general part, the
// assembler and the CPU as coloured text in a fixed-pitch font; the call stack, the modules
// and the processes as list views with the report's columns.
//   crash/dialogs/detailed_pages.h: ReportTextHtml, ReportTextPage, CallStackPage, TablePage,
//   ColumnWidths, ModuleKindPicture.

#include "crash/report/report_reader.h"

#include <QPixmap>
#include <QString>
#include <span>
#include <vector>

class QTextEdit;
class QTreeWidget;

// Lines [from, to) of the report as HTML: the banner dark cyan and bold, titles dark grey and
// bold, dash lines dark grey, item numbers dark red, item names black, values dark blue.
QString ReportTextHtml(const std::vector<std::string>& lines, std::size_t from, std::size_t to);

QTextEdit* ReportTextPage(const TReportReader& report, std::size_t from, std::size_t to);

// The call stack table: one row per thread (or leak) that folds its entries in and out.
QTreeWidget* CallStackPage(const TReportReader& report, std::span<const int> widths);

// A plain table section (modules, processes) under its title's text index.
QTreeWidget* TablePage(const TReportReader& report, std::size_t title, std::span<const int> widths);

// The widths of a list view's columns as the user left them.
std::vector<int> ColumnWidths(const QTreeWidget& view);

// The mark of a module row by the module's kind: the program itself, the window toolkit, a
// library of the program's own folder, any other library.
QPixmap ModuleKindPicture(const QString& module, const QString& folder);
