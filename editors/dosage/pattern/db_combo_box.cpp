/*
 * Keeps an editable drop-down in step with one field: the binding calls showCurrentRow when the
 * row changes, and picking an entry or finishing the typed text calls store.
 */
#include "db_combo_box.h"

#include "data/data_source.h"
#include "data/table_set.h"

#include <QLineEdit>

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // typed text goes to the row, not into the list
    connect(this, &QComboBox::activated, this, &DBComboBox::store);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &DBComboBox::store);
}

void DBComboBox::bind(DataSource* source, const QString& field) {
    const int column = source->columnOf(field);
    if (column >= 0) {
        const FieldDef& def = source->dataSet().FieldDefs()[std::size_t(column)];
        if (def.kind == FieldKind::Text && def.size > 0) lineEdit()->setMaxLength(def.size);
    }
    binding_.bind(
        source, field, this, [this] { showCurrentRow(); }, true);
}

void DBComboBox::setItems(const QStringList& items) {
    // clear() would empty the edit text, so the text is saved and put back.
    const QString shown = currentText();
    clear();
    addItems(items);
    setEditText(shown);
}

void DBComboBox::showCurrentRow() {
    const QString text = binding_.rowText();
    if (text != currentText()) setEditText(text);
}

void DBComboBox::store() {
    // Skipping unchanged text avoids a needless write when both signals fire for one edit.
    if (currentText() != binding_.rowText()) binding_.write(currentText());
}
