#include "db_edit.h"

#include <QKeyEvent>

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::store);
}

void DBEdit::bind(DataSource* source, const QString& field) {
    binding_.bind(
        source, field, this, [this] { showCurrentRow(); }, true);
}

void DBEdit::showCurrentRow() {
    // While the user types, the plain value; otherwise the value as formatted.
    const QString text = binding_.rowText(editing_ ? Qt::EditRole : Qt::DisplayRole);
    if (text != this->text()) setText(text);
}

void DBEdit::store() {
    if (isReadOnly() || !editing_) return;
    binding_.write(text());
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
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
