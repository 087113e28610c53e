#pragma once

#include "failure_reporter.h"

#include <QModelIndex>
#include <QString>
#include <functional>

class DataSource;
struct FieldDef;
class QWidget;

// What a control bound to one field of a data source's current row shares with the
// others: the text the row holds, writing what was typed into the row, and following
// the row as it moves, changes or reloads.
class FieldBinding {
public:
    // `showRow` runs now and whenever the current row, its values or the rows change;
    // with `focusOnRefusal` the control takes the focus when a post is refused because
    // this field is empty.
    void bind(DataSource* source, const QString& field, QWidget* control, std::function<void()> showRow,
              bool focusOnRefusal);
    const QString& field() const { return field_; }
    // The field in the current row; invalid without a row or such a field.
    QModelIndex cell() const;
    QString rowText(int role = Qt::EditRole) const;
    // Writes `text` into the field. A refused text (a number out of the field's range,
    // a failed edit) is reported, and the control shows the row's value again; without
    // a reporter the error goes on to whoever sent the event. Returns whether the row
    // took the text.
    bool write(const QString& text);
    // The field's column as the set defines it; none without such a field.
    const FieldDef* fieldDef() const;

    FailureReporter* failures = nullptr;

private:
    DataSource* source_ = nullptr;
    QString field_;
    std::function<void()> showRow_;
};
