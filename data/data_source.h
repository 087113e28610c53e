#pragma once

#include <QAbstractTableModel>

class TableSet;

// The data source of a table set: the model that grids and edit controls bind to
// (a QTableView, or a QDataWidgetMapper for single edit boxes). It shows the
// cache's rows, follows the current row, and sends edits through the set's own
// operations, so that a change made here is posted and written back like any other.
class DataSource : public QAbstractTableModel {
    Q_OBJECT

public:
    DataSource(TableSet& set, const QString& name);

    TableSet& dataSet() const { return set_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column of a field, or -1.
    int columnOf(const QString& fieldName) const;

public slots:
    // Makes `row` the set's current row (posting or dropping an edit in progress).
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    // A post was refused for this field: the control that shows it takes the focus.
    void focusFieldRequested(const QString& fieldName);
    // The set opened, or started or ended an edit without moving or reloading its rows.
    void stateChanged();

private:
    friend class TableSet;
    void beginReset() { beginResetModel(); }
    void endReset();
    void beginInsert(int row) { beginInsertRows({}, row, row); }
    void endInsert(int row);
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove(int current);
    void rowChanged(int row);
    void currentMoved(int row) { emit currentRowChanged(row); }
    void stateMoved() { emit stateChanged(); }
    void focusField(const QString& name) { emit focusFieldRequested(name); }

    TableSet& set_;
};
