#pragma once

#include "field_binding.h"

#include <QPlainTextEdit>
#include <functional>

class DataSource;

// A multi-line box bound to one text field of a data source's current row. What is
// typed goes into the row when the box is left (or by `store`); Escape undoes the
// typing not yet stored. The field's limit holds for typing and pasting alike, a line
// break counting as the two characters it is stored as.
class DBMemo : public QPlainTextEdit {
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void bind(DataSource* source, const QString& field, int maxLength);
    void setFailureReporter(FailureReporter* reporter) { binding_.failures = reporter; }
    // Stores the text into the row unless it is what the row holds.
    void store();

    // Runs first for every key; returns true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyPress;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void showCurrentRow();
    int room() const; // characters that may still be added in place of the selection

    FieldBinding binding_;
    int maxLength_ = 0;
};
