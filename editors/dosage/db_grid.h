#pragma once

#include <QIdentityProxyModel>
#include <QTableView>
#include <functional>
#include <vector>

class DataSource;
class TableSet;

// One column of a grid: the field it shows, its title and width (0: from the field's size).
struct GridColumn {
    const char* field;
    const char* title;
    int width;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Enter in the column of `field` moves to data column `column`.
struct EnterStep {
    const char* field;
    int column;
};

// A grid bound to a table set's data source. Leaving a row posts it (or drops an
// untouched new row); Insert and Down on the last row add a row, Ctrl+Delete deletes
// one after asking; Enter follows the grid's Enter steps. A locked grid is read-only.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    // Shows `columns` of the source (every column when empty), in the source's order.
    void bind(DataSource* source, const std::vector<GridColumn>& columns);
    DataSource* dataSource() const { return source_; }
    TableSet* dataSet() const;

    std::vector<EnterStep> enterSteps;
    // Runs first for every key; returns true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyPress;
    // Runs when the current column is about to change, with the field being left.
    std::function<void(const QString& field)> colExit;

    // Data columns count the shown columns from 0 at the left.
    QString fieldName(int dataColumn) const;
    QString currentField() const;
    int dataColumnOf(const QString& field) const;
    void selectDataColumn(int dataColumn);

    bool locked() const { return locked_; }
    void setLocked(bool locked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int sourceColumn(int dataColumn) const;
    int dataColumn(int sourceColumn) const;
    void followEnterSteps();
    void followCurrentRow(int row);
    void appendRow();
    void deleteRow();

    // The grid handles Enter itself rather than leaving it to the cell editor.
    bool ownsEnter() const { return !enterSteps.empty() || keyPress; }

    class Titles;
    class CellEditing;
    DataSource* source_ = nullptr;
    Titles* titles_ = nullptr;
    std::vector<int> shown_; // source columns, left to right
    int column_ = -1;        // the current source column, kept across reloads of the set
    bool locked_ = false;
    bool rowHeightSet_ = false;
    bool following_ = false;
};
