/*
 * Draws the table menu's 16x16 icons at run time. blankGlyph gives each icon a transparent canvas;
 * tableGlyph paints a white grid with a header band and lines in the given colour, and exitGlyph
 * paints a brown door with a red arrow.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap blankGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon tableGlyph(const QColor& color) {
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.fillRect(1, 2, 14, 12, Qt::white);
    painter.fillRect(1, 2, 14, 3, color);
    painter.setPen(color);
    // With a one-pixel pen, drawRect covers one pixel more than its size each way, so a 13x11
    // outline borders exactly the 14x12 white fill.
    painter.drawRect(1, 2, 13, 11);
    painter.drawLine(1, 8, 14, 8);
    painter.drawLine(1, 11, 14, 11);
    painter.drawLine(6, 5, 6, 13);
    return QIcon(pixmap);
}

QIcon exitGlyph() {
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.fillRect(2, 1, 9, 14, QColor(128, 64, 0));
    painter.fillRect(4, 3, 5, 10, QColor(200, 140, 60));
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(9, 8, 15, 8);
    painter.drawLine(12, 5, 15, 8);
    painter.drawLine(12, 11, 15, 8);
    return QIcon(pixmap);
}
