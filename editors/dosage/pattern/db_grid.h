#pragma once

#include "failure_reporter.h"

#include <QIdentityProxyModel>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataSource;
class TableSet;

// One column of a grid: the field it shows, its title and width (0: from the field's size).
// A pick list offers its entries in a drop-down; other text may still be typed.
struct GridColumn {
    const char* field;
    const char* title;
    int width;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<const char*> pickList = {};
    bool readOnly = false;
};

class DBGrid;

// Enter in the column of `field` moves to data column `column` (none when negative) and
// runs `action`; with neither the key is only consumed.
struct EnterStep {
    const char* field;
    int column = -1;
    void (*action)(DBGrid& grid) = nullptr;
};

// A grid bound to a table set's data source. Leaving a row posts it (or drops an
// untouched new row); Insert adds a row before the current one and Down on the last
// row one at the end, Ctrl+Delete deletes one after asking, Escape drops the edit of
// the current row; a row the grid added and nobody typed in goes when the keyboard
// leaves the grid. Enter follows the grid's Enter steps. A locked grid is read-only.
// Cells take only what their column can hold; a pick list's value changes only by a
// choice in its open list. A post refused for a field selects that field's column.
// Errors of its steps go to its failure reporter.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    // Shows `columns` of the source in the order given (every column, in the source's
    // order, when empty).
    void bind(DataSource* source, const std::vector<GridColumn>& columns);
    // Without one, an error goes on to whoever sent the event.
    void setFailureReporter(FailureReporter* reporter) { failures_ = reporter; }
    DataSource* dataSource() const { return source_; }
    TableSet* dataSet() const;

    std::vector<EnterStep> enterSteps;
    // Runs first for every key; returns true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyPress;
    // Sees every character typed into the grid or its open cell editor, and may
    // replace it before anything handles it.
    std::function<void(QChar& character)> typedCharacter;
    // Runs when the current column is about to change, with the field being left.
    std::function<void(const QString& field)> colExit;

    // Data columns count the shown columns from 0 at the left.
    QString fieldName(int dataColumn) const;
    QString currentField() const;
    int dataColumnOf(const QString& field) const;
    void selectDataColumn(int dataColumn);
    // Replaces the title of a shown column; an empty title stays empty.
    void setColumnTitle(int dataColumn, const QString& title);
    QString columnTitle(int dataColumn) const;

    bool locked() const { return locked_; }
    void setLocked(bool locked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    template <typename Step> void guarded(Step&& step) {
        try {
            step();
        } catch (...) {
            if (!failures_) throw;
            failures_->reportFailure();
        }
    }
    // Width of a column whose editor gives none: as many digits as the field holds
    // characters, and never narrower than its title.
    int widthFromSize(int sourceColumn) const;
    void focusField(const QString& field);
    int sourceColumn(int dataColumn) const;
    int dataColumn(int sourceColumn) const;
    void followEnterSteps();
    // The event with its character replaced by `typedCharacter`, or null when unchanged.
    std::unique_ptr<QKeyEvent> retyped(const QKeyEvent& event) const;
    const GridColumn* columnAt(int sourceColumn) const;
    void followCurrentRow(int row);
    void insertRow();
    void appendRow();
    void deleteRow();
    // A text the row refused (a number out of its column's range) goes back into its
    // cell, opened again, once the refusal has been shown.
    void keepRefusedText(const QModelIndex& cell, const QString& text);

    // The grid handles Enter itself rather than leaving it to the cell editor.
    bool ownsEnter() const { return !enterSteps.empty() || keyPress; }

    class Titles;
    class CellEditing;
    DataSource* source_ = nullptr;
    FailureReporter* failures_ = nullptr;
    Titles* titles_ = nullptr;
    std::vector<int> shown_;          // source columns, left to right
    std::vector<GridColumn> columns_; // as listed, left to right
    int column_ = -1;                 // the current source column, kept across reloads of the set
    bool locked_ = false;
    bool rowHeightSet_ = false;
    bool following_ = false;
    std::optional<QString> refusedText_;
    // The row being inserted is the grid's own (Insert, Down on the last row), not one a
    // navigator or an editor added for the boxes beside it.
    bool addedRow_ = false;
};
