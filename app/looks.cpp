/*
 * Styling helpers shared by the window's panels: pixel-sized fonts, single palette colours and the
 * navy title strip. The strip keeps its width through onResize. onResize creates a ResizeFollower
 * whose QObject parent is the owner; the follower filters the watched widget's events and reruns
 * its callback on each resize, so it stops when the owner is deleted.
 */
#include "looks.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>

QFont pixelFont(const QString& family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setPaletteColor(QWidget* widget, int role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(static_cast<QPalette::ColorRole>(role), color);
    widget->setPalette(palette);
}

namespace {

class ResizeFollower : public QObject {
public:
    ResizeFollower(QWidget* watched, QObject* owner, std::function<void()> follow)
        : QObject(owner), follow_(std::move(follow)) {
        watched->installEventFilter(this);
        // Runs once at once, so the target starts in step before any resize arrives.
        follow_();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) follow_();
        // Returns false, so the watched widget still handles its own resize.
        return false;
    }

private:
    std::function<void()> follow_;
};

} // namespace

QLabel* titleStrip(QWidget* panel, const QString& caption) {
    auto* strip = new QLabel(caption, panel);
    strip->setGeometry(0, 0, panel->width(), 26);
    strip->setAlignment(Qt::AlignCenter);
    strip->setFont(arialFont(13, true));
    strip->setAutoFillBackground(true);
    // Panels may paint in the button face; the strip has colours of its own.
    strip->setBackgroundRole(QPalette::Window);
    strip->setForegroundRole(QPalette::WindowText);
    setPaletteColor(strip, QPalette::Window, QColor(0, 0, 128));
    setPaletteColor(strip, QPalette::WindowText, Qt::white);
    onResize(panel, strip, [strip, panel] { strip->setGeometry(0, 0, panel->width(), 26); });
    return strip;
}

void onResize(QWidget* watched, QObject* owner, std::function<void()> follow) {
    // No pointer is kept: the owner, as the QObject parent, deletes the follower.
    new ResizeFollower(watched, owner, std::move(follow));
}
