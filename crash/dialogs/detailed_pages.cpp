/*
 * Turns the report text into the detailed dialog's pages. Plain pages are a coloured, preformatted
 * HTML copy of a range of lines; the call stack and the tables of modules and processes become
 * tree views. Each page finds its part by a section index from TReportReader: the table headings
 * are two lines below the title, and the rows start four lines below it and end at the first empty
 * line. Stored column widths are applied when a view is built, and the call stack then widens any
 * column that would cut a cell. ColumnWidths reads the widths back so the dialog can store them.
 */
#include "crash/dialogs/detailed_pages.h"

#include "crash/dialogs/dialog_pictures.h"
#include "crash/dialogs/dialog_texts.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>

namespace {

// The colour table of the pages.
const QString kDarkCyan = QStringLiteral("#006464");
const QString kBlack = QStringLiteral("#000000");
const QString kDarkGrey = QStringLiteral("#282828");
const QString kDarkBlue = QStringLiteral("#0000a0");
const QString kDarkRed = QStringLiteral("#a00000");
const QString kGrey = QStringLiteral("#505050");
const QString kDarkGreen = QStringLiteral("#006400");

// The text is decoded as UTF-8 and HTML-escaped, so "<" and "&" in the report show as themselves;
// bold adds a font-weight to the style.
QString span(const QString& colour, std::string_view text, bool bold = false) {
    const QString escaped =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
    return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
        .arg(colour, bold ? QStringLiteral("font-weight:bold;") : QString(), escaped);
}

// A line of dashes and spaces with at least one dash: "-- --" matches; an empty line and a line of
// spaces do not.
bool isDashes(std::string_view line) {
    return !line.empty() && line.find_first_not_of("- ") == std::string_view::npos &&
           line.find('-') != line.npos;
}

// Sixteen uppercase hex digits at the start, the width of a 64-bit address; lowercase digits do
// not match.
bool isHexAddress(std::string_view text) {
    return text.size() >= 16 &&
           text.substr(0, 16).find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// The checks run in order and the first match decides the colour. A line followed by dashes,
// holding ":" and not starting with ";" is a section heading, and it wins over the item format
// below.
QString lineHtml(const std::vector<std::string>& lines, std::size_t i) {
    const std::string& line = lines[i];
    if (line.empty()) return {};
    if (i == 0 && line.starts_with(kDadeviBanner)) return span(kDarkCyan, line, true);
    if (isDashes(line)) return span(kDarkGrey, line);
    if (i + 1 < lines.size() && isDashes(lines[i + 1]) && line.find(':') != std::string::npos &&
        !line.starts_with(";"))
        return span(kDarkGrey, line, true);
    if (const std::optional<TDadeviItemLine> item = ParseItemLine(line)) {
        // The number is searched in the line, and the ": " after it splits the rest. The text
        // before the number is black, the number red, the text up to the colon black and the value
        // after ": " blue.
        const std::size_t number = line.find(item->Number);
        const std::size_t colon = line.find(": ", number);
        return span(kBlack, std::string_view(line).substr(0, number)) + span(kDarkRed, item->Number) +
               span(kBlack, std::string_view(line).substr(number + item->Number.size(),
                                                          colon - number - item->Number.size())) +
               span(kBlack, ": ") + span(kDarkBlue, std::string_view(line).substr(colon + 2));
    }
    // A ";" line whose rest is dashes is grey; any other ";" line is green.
    if (line.starts_with(";")) return span(isDashes(line.substr(1)) ? kGrey : kDarkGreen, line);
    if (isHexAddress(line))
        return span(kDarkRed, std::string_view(line).substr(0, 16)) +
               span(kDarkBlue, std::string_view(line).substr(16));
    return span(kDarkBlue, line);
}

// The headings decide the number of columns. Stored widths apply only to columns that exist, and
// the last section does not stretch, so those widths are kept.
QTreeWidget* listView(const std::vector<std::string>& headings, std::span<const int> widths) {
    auto* view = new QTreeWidget;
    QStringList labels;
    for (const std::string& heading : headings)
        labels << QString::fromStdString(heading);
    view->setHeaderLabels(labels);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(false);
    view->header()->setStretchLastSection(false);
    for (std::size_t c = 0; c < widths.size() && c < headings.size(); ++c)
        view->header()->resizeSection(static_cast<int>(c), widths[c]);
    return view;
}

QTreeWidgetItem* rowItem(const std::vector<std::string>& cells) {
    QStringList texts;
    for (const std::string& cell : cells)
        texts << QString::fromStdString(cell);
    return new QTreeWidgetItem(texts);
}

// Widens every column that would cut a cell of a row (a 64-bit address, a module's name);
// the thread titles span the row and do not count. Wider stored widths stay.
void fitColumnsToRows(QTreeWidget& view) {
    const QFontMetrics metrics(view.font());
    // A cell with an icon needs the small icon's size plus 4 pixels more.
    const int iconWidth = view.style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
    const int padding = 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    std::vector<int> widest(static_cast<std::size_t>(view.columnCount()), 0);
    const auto measure = [&](const QTreeWidgetItem& item) {
        for (int c = 0; c < view.columnCount(); ++c) {
            const int width =
                metrics.horizontalAdvance(item.text(c)) + (item.icon(c).isNull() ? 0 : iconWidth);
            widest[static_cast<std::size_t>(c)] = std::max(widest[static_cast<std::size_t>(c)], width);
        }
    };
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& top = *view.topLevelItem(i);
        // Spanned rows are the thread titles; their children are measured whether the title is
        // folded or not.
        if (!top.isFirstColumnSpanned()) measure(top);
        for (int j = 0; j < top.childCount(); ++j)
            measure(*top.child(j));
    }
    // Rows of a group sit one indentation to the right.
    widest[0] += view.indentation();
    for (int c = 0; c < view.columnCount(); ++c) {
        const int needed = widest[static_cast<std::size_t>(c)] + padding;
        // Only columns with some content that are narrower than needed grow: a widest cell of 150
        // needs 150 plus the padding, and a stored width of 200 stays.
        if (widest[static_cast<std::size_t>(c)] > 0 && view.header()->sectionSize(c) < needed)
            view.header()->resizeSection(c, needed);
    }
}

// A thread's or a leak's title without its leading "*" or "+", and without an empty
// "Class=" part.
QString groupTitle(std::string title, const TDadeviReportSettings& settings) {
    if (!title.empty() && (title[0] == '*' || title[0] == '+')) title.erase(0, 1);
    const std::string emptyClass = "; " + std::string(settings.Text(txThreadClass)) + "=";
    const std::size_t at = title.find(emptyClass);
    if (at != std::string::npos) {
        const std::size_t end = at + emptyClass.size();
        // The class part is removed only when nothing follows its "=" before the next ";" or the
        // end, so a class with a value stays in the title.
        if (end == title.size() || title[end] == ';') title.erase(at, emptyClass.size());
    }
    return QString::fromStdString(TrimRight(title));
}

std::string programName() {
    // The executable's file name without its folder, to be matched against the module column.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

} // namespace

QString ReportTextHtml(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    QString html = QStringLiteral("<pre style=\"margin:0\">");
    // The lines run from "from" up to, but not including, "to", and stop at the last line. Inside
    // the pre block each newline keeps the layout, and an empty line gives a blank line.
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
        html += lineHtml(lines, i);
        html += QLatin1Char('\n');
    }
    return html + QStringLiteral("</pre>");
}

QTextEdit* ReportTextPage(const TReportReader& report, std::size_t from, std::size_t to) {
    auto* page = new QTextEdit;
    page->setReadOnly(true);
    // With no wrapping and a fixed-pitch font the report's columns line up as they do in the text.
    page->setLineWrapMode(QTextEdit::NoWrap);
    page->document()->setDefaultFont(FixedPitchFont());
    page->setHtml(ReportTextHtml(report.Lines(), from, to));
    return page;
}

QTreeWidget* CallStackPage(const TReportReader& report, std::span<const int> widths) {
    const auto& lines = report.Lines();
    const std::size_t title = report.Section(txCallStackTitle);
    std::vector<std::string> headings;
    // When the title is too near the end there are no headings, and so the view has no columns.
    if (title + 2 < lines.size()) headings = TableCells(lines[title + 2]);
    QTreeWidget* view = listView(headings, widths);
    view->setObjectName(QStringLiteral("CallStackList"));
    view->setRootIsDecorated(false);
    QTreeWidgetItem* group = nullptr;
    const QString program = QString::fromStdString(programName());
    // Rows start four lines below the title and end at the first empty line; lines that do not
    // start with "|" are skipped.
    for (std::size_t i = title + 4; i < lines.size() && !lines[i].empty(); ++i) {
        if (lines[i][0] != '|') continue;
        const std::vector<std::string> cells = TableCells(lines[i]);
        // A one-cell row is a thread title: it becomes a bold, spanned group, and the rows after
        // it are its children until the next title. Rows before any title stay at the top level.
        if (cells.size() == 1) {
            group = new QTreeWidgetItem(view, QStringList(groupTitle(cells[0], report.Settings())));
            group->setFirstColumnSpanned(true);
            group->setIcon(0, DialogPicture(TDialogPicture::Minus));
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            continue;
        }
        QTreeWidgetItem* row = rowItem(cells);
        if (cells.size() > 1) {
            const QString module = QString::fromStdString(cells[1]);
            // The program's own module gets an empty folder and so the program's picture. Any
            // other module gets "?", which is never the program's folder, so it gets the
            // Qt-library picture or the DLL picture.
            row->setIcon(1, ModuleKindPicture(module, module == program ? QString() : QStringLiteral("?")));
        }
        if (group)
            group->addChild(row);
        else
            view->addTopLevelItem(row);
    }
    // All groups start open, which matches the minus picture each group already has.
    view->expandAll();
    fitColumnsToRows(*view);
    // The rows fold in and out by a click on the picture of their title.
    QObject::connect(view, &QTreeWidget::itemExpanded,
                     [](QTreeWidgetItem* item) { item->setIcon(0, DialogPicture(TDialogPicture::Minus)); });
    QObject::connect(view, &QTreeWidget::itemCollapsed,
                     [](QTreeWidgetItem* item) { item->setIcon(0, DialogPicture(TDialogPicture::Plus)); });
    // A click anywhere on a row with children folds or unfolds it; the expanded and collapsed
    // handlers then change its picture.
    QObject::connect(view, &QTreeWidget::itemClicked, [](QTreeWidgetItem* item, int) {
        if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    });
    return view;
}

QTreeWidget* TablePage(const TReportReader& report, std::size_t title, std::span<const int> widths) {
    const auto& lines = report.Lines();
    const std::size_t at = report.Section(title);
    // The table exists only when the line two below the title starts with "|"; otherwise the view
    // has no columns and no rows.
    const bool hasTable = at + 2 < lines.size() && !lines[at + 2].empty() && lines[at + 2][0] == '|';
    QTreeWidget* view = listView(hasTable ? TableCells(lines[at + 2]) : std::vector<std::string>{}, widths);
    if (!hasTable) return view;
    const bool modules = title == txModulesTitle;
    for (std::size_t i = at + 4; i < lines.size() && !lines[i].empty(); ++i) {
        const std::vector<std::string> cells = TableCells(lines[i]);
        // Rows with fewer than two cells are skipped, because the module picture reads the second
        // cell.
        if (cells.size() < 2) continue;
        QTreeWidgetItem* row = rowItem(cells);
        if (modules)
            row->setIcon(
                0, ModuleKindPicture(QString::fromStdString(cells[1]), QString::fromStdString(cells.back())));
        view->addTopLevelItem(row);
    }
    return view;
}

std::vector<int> ColumnWidths(const QTreeWidget& view) {
    std::vector<int> widths;
    for (int c = 0; c < view.columnCount(); ++c)
        widths.push_back(view.header()->sectionSize(c));
    return widths;
}

QPixmap ModuleKindPicture(const QString& module, const QString& folder) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The checks run in order. The program with no folder or with its own folder gets the
    // program's picture; names starting "libQt" get the Qt-library picture; other modules in the
    // program's folder get the package picture; all the rest get the DLL picture.
    if (module == program.fileName() && (folder.isEmpty() || folder == program.path()))
        return DialogPicture(TDialogPicture::Pas);
    if (module.startsWith(QStringLiteral("libQt"))) return DialogPicture(TDialogPicture::Vcl);
    if (!folder.isEmpty() && folder == program.path()) return DialogPicture(TDialogPicture::Bpl);
    return DialogPicture(TDialogPicture::Dll);
}
