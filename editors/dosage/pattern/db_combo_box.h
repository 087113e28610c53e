#pragma once

#include "field_binding.h"

#include <QComboBox>

class DataSource;

// A drop-down box bound to one field of a data source's current row. An entry may be
// picked from its list or other text typed, up to the field's size; the text goes into
// the row when an entry is picked or the box is left (nothing when it is still what
// the row holds). It takes the focus when a post is refused because its field is empty.
class DBComboBox : public QComboBox {
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void bind(DataSource* source, const QString& field);
    QString fieldName() const { return binding_.field(); }
    void setFailureReporter(FailureReporter* reporter) { binding_.failures = reporter; }
    // Replaces the entries of the list; the text shown stays the row's.
    void setItems(const QStringList& items);
    // Stores the text into the row unless it is what the row holds.
    void store();

private:
    void showCurrentRow();

    FieldBinding binding_;
};
