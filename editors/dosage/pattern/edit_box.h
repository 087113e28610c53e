#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

// A text box bound to nothing: what its handlers do with the text is theirs.
class EditBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Runs first for every key; returns true when it consumed the key.
    std::function<bool(QKeyEvent*)> keyPress;
    // The focus came into the box, or left it for another control of the window (not
    // for a menu or another window).
    std::function<void()> entered;
    std::function<void()> left;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (keyPress && keyPress(event)) return;
        QLineEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (entered && event->reason() != Qt::ActiveWindowFocusReason &&
            event->reason() != Qt::PopupFocusReason)
            entered();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (left && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            left();
    }
};
