#pragma once

#include "failure_reporter.h"

#include <QLineEdit>

class DataSource;

// An edit box bound to one field of a data source's current row. It shows the field's
// text, stores what was typed into the row when the user leaves it (nothing when the
// text is still what it showed), and takes the focus when a post is refused because
// its field is empty.
class DBEdit : public QLineEdit {
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void bind(DataSource* source, const QString& field);
    QString fieldName() const { return field_; }
    // Without one, an error goes on to whoever sent the event.
    void setFailureReporter(FailureReporter* reporter) { failures_ = reporter; }

private:
    void showCurrentRow();
    void store();
    void focusField(const QString& field);

    DataSource* source_ = nullptr;
    QString field_;
    FailureReporter* failures_ = nullptr;
};
