/*
 * Binds a line edit to one field of the data source's current row and redraws it from the model on
 * row, data and reset signals. While the box has the focus it shows the edit role, otherwise the
 * display role; focusInEvent sets editing_ and focusOutEvent clears it. editingFinished calls
 * store, which writes only while editing_ is still set. A refused write shows the field's value
 * again and is reported or rethrown.
 */
#include "db_edit.h"

#include "data/data_source.h"
#include "data/table_set.h"

#include <QKeyEvent>

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::store);
}

void DBEdit::bind(DataSource* source, const QString& field) {
    source_ = source;
    field_ = field;
    connect(source, &DataSource::currentRowChanged, this, &DBEdit::showCurrentRow);
    connect(source, &QAbstractItemModel::dataChanged, this, &DBEdit::showCurrentRow);
    connect(source, &QAbstractItemModel::modelReset, this, &DBEdit::showCurrentRow);
    connect(source, &DataSource::focusFieldRequested, this, &DBEdit::focusField);
    showCurrentRow();
}

void DBEdit::showCurrentRow() {
    if (!source_) return;
    const int column = source_->columnOf(field_);
    const int row = source_->dataSet().RecNo();
    // While the user types, the plain value; otherwise the value as formatted.
    const int role = editing_ ? Qt::EditRole : Qt::DisplayRole;
    const QString text =
        column >= 0 && row >= 0 ? source_->index(row, column).data(role).toString() : QString();
    if (text != this->text()) setText(text);
}

void DBEdit::store() {
    const int column = source_ ? source_->columnOf(field_) : -1;
    const int row = source_ ? source_->dataSet().RecNo() : -1;
    // The base focus-out handler calls store before editing_ is cleared, so only text typed during
    // the focus is written; a read-only box never writes.
    if (column < 0 || row < 0 || isReadOnly() || !editing_) return;
    try {
        source_->setData(source_->index(row, column), text());
    } catch (...) {
        showCurrentRow(); // the field keeps its value; show it again
        if (!failures_) throw;
        failures_->reportFailure();
    }
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    // A keyPress hook that returns true keeps the key from the line edit.
    if (keyPress && keyPress(event)) return;
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    editing_ = true;
    QLineEdit::focusInEvent(event);
    showCurrentRow();
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);                     // stores what was typed
    if (event->reason() == Qt::PopupFocusReason) return; // a menu over the box: still editing
    editing_ = false;
    showCurrentRow();
}

void DBEdit::focusField(const QString& field) {
    if (field.compare(field_, Qt::CaseInsensitive) == 0 && isVisible() && isEnabled()) setFocus();
}
