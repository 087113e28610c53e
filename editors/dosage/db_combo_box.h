#pragma once

#include "failure_reporter.h"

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
    QString fieldName() const { return field_; }
    void setFailureReporter(FailureReporter* reporter) { failures_ = reporter; }
    // Replaces the entries of the list; the text shown stays the row's.
    void setItems(const QStringList& items);
    // Stores the text into the row unless it is what the row holds.
    void store();

private:
    void showCurrentRow();
    QString rowText() const;
    void focusField(const QString& field);

    DataSource* source_ = nullptr;
    QString field_;
    FailureReporter* failures_ = nullptr;
};
