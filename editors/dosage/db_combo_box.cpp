/*
 * Ties an editable combo box to one field of the data source's current row. bind records the
 * source and field and connects row, data and reset signals to showCurrentRow, which refreshes the
 * text. Picking an entry or finishing the typing calls store, which writes through setData. A
 * refused write puts the row's text back and goes to the failure reporter, or is rethrown when
 * there is none.
 */
#include "db_combo_box.h"

#include "data/data_source.h"
#include "data/table_set.h"

#include <QLineEdit>

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // typed text goes to the row, not into the list
    connect(this, &QComboBox::activated, this, &DBComboBox::store);
    // Both signals can fire for one edit; the comparison with rowText in store keeps the second
    // call from writing again.
    connect(lineEdit(), &QLineEdit::editingFinished, this, &DBComboBox::store);
}

void DBComboBox::bind(DataSource* source, const QString& field) {
    source_ = source;
    field_ = field;
    const int column = source->columnOf(field);
    if (column >= 0) {
        const FieldDef& def = source->dataSet().FieldDefs()[std::size_t(column)];
        if (def.kind == FieldKind::Text && def.size > 0) lineEdit()->setMaxLength(def.size);
    }
    connect(source, &DataSource::currentRowChanged, this, &DBComboBox::showCurrentRow);
    connect(source, &QAbstractItemModel::dataChanged, this, &DBComboBox::showCurrentRow);
    connect(source, &QAbstractItemModel::modelReset, this, &DBComboBox::showCurrentRow);
    connect(source, &DataSource::focusFieldRequested, this, &DBComboBox::focusField);
    showCurrentRow();
}

void DBComboBox::setItems(const QStringList& items) {
    // Kept before clear() and put back after addItems, so replacing the entries leaves the shown
    // text as it was.
    const QString shown = currentText();
    clear();
    addItems(items);
    setEditText(shown);
}

QString DBComboBox::rowText() const {
    const int column = source_ ? source_->columnOf(field_) : -1;
    const int row = source_ ? source_->dataSet().RecNo() : -1;
    // Empty when unbound, when the field is not in the source, or when the set has no current row
    // (RecNo below 0).
    return column >= 0 && row >= 0 ? source_->index(row, column).data(Qt::EditRole).toString() : QString();
}

void DBComboBox::showCurrentRow() {
    const QString text = rowText();
    if (text != currentText()) setEditText(text);
}

void DBComboBox::store() {
    const int column = source_ ? source_->columnOf(field_) : -1;
    const int row = source_ ? source_->dataSet().RecNo() : -1;
    if (column < 0 || row < 0 || currentText() == rowText()) return;
    try {
        source_->setData(source_->index(row, column), currentText());
    } catch (...) {
        showCurrentRow(); // the field keeps its value; show it again
        if (!failures_) throw;
        failures_->reportFailure();
    }
}

void DBComboBox::focusField(const QString& field) {
    if (field.compare(field_, Qt::CaseInsensitive) == 0 && isVisible() && isEnabled()) setFocus();
}
