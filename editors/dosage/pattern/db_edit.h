#pragma once

#include "field_binding.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class DataSource;

// An edit box bound to one field of a data source's current row. It shows the field's
// text (through the field's display format while the box has no focus), stores what
// was typed into the row when the user leaves it (nothing when the text is still what
// it showed), and takes the focus when a post is refused because its field is empty.
// It takes only what its column can hold; a text the row refuses stays in it.
class DBEdit : public QLineEdit {
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void bind(DataSource* source, const QString& field);
    QString fieldName() const { return binding_.field(); }
    // Without one, an error goes on to whoever sent the event.
    void setFailureReporter(FailureReporter* reporter) { binding_.failures = reporter; }

    // Runs first for every key; returns true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showCurrentRow();
    void store();

    FieldBinding binding_;
    bool editing_ = false;           // focused: the plain value is shown and stored
    std::optional<QString> refused_; // shown until the box has the keyboard back
};
