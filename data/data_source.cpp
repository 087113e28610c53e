/*
 * Adapts a TableSet to Qt's flat table model. Counts, cell text and alignment come from the set,
 * and edits go through MoveTo, Edit and the field's setAsString. TableSet, as a friend, brackets
 * its own row changes with the begin and end helpers, which also emit currentRowChanged so that
 * bound views follow the set's current row.
 */
#include "data_source.h"

#include "table_set.h"

DataSource::DataSource(TableSet& set, const QString& name) : set_(set) {
    setObjectName(name);
}

int DataSource::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has children.
    return parent.isValid() ? 0 : set_.RecordCount();
}

int DataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : set_.FieldCount();
}

QVariant DataSource::data(const QModelIndex& index, int role) const {
    // An index past the set's current rows or fields returns an empty variant instead of reading
    // the set.
    if (!index.isValid() || index.row() >= set_.RecordCount() || index.column() >= set_.FieldCount())
        return {};
    const FieldDef& def = set_.FieldDefs()[index.column()];
    const bool number =
        def.kind == FieldKind::Integer || def.kind == FieldKind::Decimal || def.kind == FieldKind::Float;
    // Integer, decimal and float fields are right-aligned, and every other kind is left-aligned.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    const Value value = set_.valueAt(index.row(), index.column());
    // The display role formats through the field's definition, while the edit role gives textOf's
    // plain text, so an editor starts from the unformatted value.
    if (role == Qt::DisplayRole) return displayText(def, value);
    if (role == Qt::EditRole) return textOf(value);
    return {};
}

bool DataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || set_.ReadOnly()) return false;
    if (index.row() >= set_.RecordCount() || index.column() >= set_.FieldCount()) return false;
    // A cell editor left without a change hands back the text it was given: nothing
    // is edited or rewritten, and a new row stays untouched.
    if (value.toString() == data(index, Qt::EditRole).toString()) return true;
    // Moving to the row first makes Edit and the field write act on the row of the edited cell.
    set_.MoveTo(index.row());
    set_.Edit();
    set_.Fields(index.column()).setAsString(value.toString());
    return true;
}

Qt::ItemFlags DataSource::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !set_.ReadOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= set_.FieldCount()) return {};
    return set_.FieldDefs()[section].name;
}

int DataSource::columnOf(const QString& fieldName) const {
    for (int i = 0; i < set_.FieldCount(); ++i)
        if (set_.FieldDefs()[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DataSource::setCurrentRow(int row) {
    set_.MoveTo(row);
}

void DataSource::endReset() {
    endResetModel();
    emit currentRowChanged(set_.RecNo());
}

void DataSource::endInsert(int row) {
    endInsertRows();
    emit currentRowChanged(row);
}

void DataSource::endRemove(int current) {
    endRemoveRows();
    // Once the last row is removed, -1 tells listeners that there is no current row.
    emit currentRowChanged(set_.RecordCount() ? current : -1);
}

void DataSource::rowChanged(int row) {
    if (row < 0 || row >= set_.RecordCount()) return;
    // Covers the whole row. With no fields, the last column clamps to 0.
    emit dataChanged(index(row, 0), index(row, std::max(0, set_.FieldCount() - 1)));
}
