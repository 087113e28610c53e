#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QLabel;
class QObject;
class QWidget;

// The program's fonts are given in pixels, as the suite's screens were drawn.
QFont pixelFont(const QString& family, int pixels, bool bold = false);
inline QFont arialFont(int pixels, bool bold = false) {
    return pixelFont("Arial", pixels, bold);
}

// Sets one colour of a widget's palette, in every state.
void setPaletteColor(QWidget* widget, int role, const QColor& color);

// The strip across the top of a panel, 26 pixels high: white bold Arial on navy.
// It follows the panel's width.
QLabel* titleStrip(QWidget* panel, const QString& caption);

// Runs `follow` now and each time `watched` changes size, for as long as `owner` lives.
void onResize(QWidget* watched, QObject* owner, std::function<void()> follow);
