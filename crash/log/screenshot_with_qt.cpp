/*
 * Paints the program's visible top-level windows into one picture and stores it as a PNG.
 * TakeScreenshot unites the windows' frame rectangles and clips them to the desktop. It then draws
 * each window's grabbed contents in place, frames the focused control and draws an arrow at the
 * mouse. Every position is shifted by the area's top-left corner, so the picture starts at (0, 0).
 * SaveScreenshotPng reduces the colours to the screen's depth and writes the encoded bytes through
 * WritePrivateFile.
 */
#include "crash/log/screenshot.h"

#include "crash/log/delivery_files.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QWidget>

namespace {

std::vector<QWidget*> visibleWindows(bool foregroundOnly) {
    std::vector<QWidget*> windows;
    // Widgets exist only under a QApplication; any other application object yields no windows.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return windows;
    if (foregroundOnly) {
        if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
            return {active};
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->isMinimized()) continue;
        windows.push_back(widget);
        // With foregroundOnly and no visible active window, the first visible top-level widget
        // that is not minimized stands in for it.
        if (foregroundOnly) break;
    }
    return windows;
}

// An arrow like the system's pointer, its tip at the position.
void drawCursor(QPainter& painter, QPoint tip) {
    // The corners are pixel offsets from the tip. The outline is white and the inside black, so
    // the arrow shows on any background.
    const QPolygon arrow({tip, tip + QPoint(0, 16), tip + QPoint(4, 12), tip + QPoint(7, 19),
                          tip + QPoint(9, 18), tip + QPoint(6, 11), tip + QPoint(11, 11)});
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow);
}

} // namespace

QImage TakeScreenshot(bool foregroundOnly) {
    const std::vector<QWidget*> windows = visibleWindows(foregroundOnly);
    if (windows.empty()) return {};
    QRect area;
    for (QWidget* window : windows)
        area = area.united(window->frameGeometry());
    // virtualGeometry is the bounding rectangle of all screens, so a window on a second screen is
    // kept and only the parts outside that rectangle are cut away.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = area.intersected(screen->virtualGeometry());
    if (area.isEmpty()) return {};

    QImage picture(area.size(), QImage::Format_RGB32);
    // Black fills the gaps between windows and the frame edges that grab() leaves unpainted.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QWidget* window : windows)
        painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus->isVisible()) {
        // mapToGlobal gives the focused control's position on the screen, so a control nested
        // inside a window is framed where it appears.
        const QRect frame(focus->mapToGlobal(QPoint(0, 0)) - area.topLeft(), focus->size());
        painter.setPen(QPen(Qt::red, 2));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is shrunk by one pixel on each side, so the 2-pixel pen stays within the
        // control.
        painter.drawRect(frame.adjusted(1, 1, -1, -1));
    }
    drawCursor(painter, QCursor::pos() - area.topLeft());
    return picture;
}

bool SaveScreenshotPng(const QImage& picture, const std::string& fileName) {
    if (picture.isNull()) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the depth is taken as 24, which gives RGB888, as a 32-bit screen also does.
    const int depth = screen != nullptr ? screen->depth() : 24;
    const QImage colours = picture.convertToFormat(depth <= 8    ? QImage::Format_Indexed8
                                                   : depth <= 16 ? QImage::Format_RGB16
                                                                 : QImage::Format_RGB888);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !colours.save(&buffer, "PNG")) return false;
    std::string ignored;
    // The PNG is encoded in memory first, so the file is written once and in its private mode; the
    // reason for any failure is dropped.
    return WritePrivateFile(fileName, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                            ignored);
}
