#include "db_edit.h"

#include "data/table_set.h"
#include "input_filter.h"

#include <QKeyEvent>
#include <QTimer>

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::store);
}

void DBEdit::bind(DataSource* source, const QString& field) {
    binding_.bind(
        source, field, this, [this] { showCurrentRow(); }, true);
    if (const FieldDef* def = binding_.fieldDef()) {
        if (def->kind == FieldKind::Text && def->size > 0) setMaxLength(def->size);
        if (!validator() && InputFilter::needed(*def, nullptr))
            setValidator(new InputFilter(*def, nullptr, this));
    }
}

void DBEdit::showCurrentRow() {
    if (refused_) {
        setText(*refused_);
        return;
    }
    // While the user types, the plain value; otherwise the value as formatted.
    const QString text = binding_.rowText(editing_ ? Qt::EditRole : Qt::DisplayRole);
    if (text != this->text()) setText(text);
}

void DBEdit::store() {
    if (isReadOnly() || !editing_) return;
    const QString typed = text();
    if (binding_.write(typed)) return;
    // Refused (a number out of its column's range): the text stays, to be corrected,
    // and the box takes the keyboard back.
    refused_ = typed;
    setText(typed);
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled()) setFocus();
        refused_.reset();
    });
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
