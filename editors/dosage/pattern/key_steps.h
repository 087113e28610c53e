#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline bool isEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Enter moves the focus on to the next control in tab order, as Tab does; returns
// true when it took the key.
inline bool enterMovesOn(QWidget& box, const QKeyEvent& key) {
    if (!isEnter(key)) return false;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&box, &tab);
    return true;
}
