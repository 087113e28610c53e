/*
 * Paints every TDialogPicture into a fresh transparent pixmap at call time. DialogPicture picks
 * the size from the kind and hands one QPainter to the helper that draws that kind. Each helper
 * draws in fixed coordinates, so it relies on the size DialogPicture chose for it.
 */
#include "crash/dialogs/dialog_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A red disc with a white cross.
void paintError(QPainter& painter) {
    painter.setPen(QPen(QColor(128, 0, 0), 1.5));
    painter.setBrush(QColor(210, 30, 30));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
}

// An envelope with a green arrow leaving it.
void paintSend(QPainter& painter) {
    painter.setPen(QPen(QColor(60, 60, 60), 1.2));
    painter.setBrush(QColor(250, 245, 225));
    painter.drawRect(QRectF(2, 9, 22, 16));
    painter.drawPolyline(QPolygonF({QPointF(2, 9), QPointF(13, 18), QPointF(24, 9)}));
    QPainterPath arrow;
    arrow.moveTo(18, 24);
    arrow.lineTo(26, 24);
    arrow.lineTo(26, 20);
    arrow.lineTo(31, 26);
    arrow.lineTo(26, 32);
    arrow.lineTo(26, 28);
    arrow.lineTo(18, 28);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0, 90, 0), 1));
    painter.setBrush(QColor(40, 170, 40));
    // The arrow path spans y 20 to 32, which reaches the bottom edge of the 32-pixel picture;
    // moved up by 4 it spans 16 to 28 and overlaps the envelope, whose bottom is at 25.
    painter.drawPath(arrow.translated(0, -4));
}

// A framed square with a minus or a plus, as tree views draw them.
void paintBox(QPainter& painter, bool plus) {
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::white);
    // The half-pixel offsets put the one-pixel lines on pixel centres, so with antialiasing off
    // they stay one pixel wide; the minus at 4.5 is the middle row of the nine.
    painter.drawRect(QRectF(0.5, 0.5, 8, 8));
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(2.5, 4.5), QPointF(6.5, 4.5));
    if (plus) painter.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 6.5));
}

// A small page in the kind's colour with its letter.
void paintModuleMark(QPainter& painter, const QColor& colour, QChar letter) {
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QString(letter));
}

} // namespace

QPixmap DialogPicture(TDialogPicture picture) {
    const bool large = picture == TDialogPicture::Error || picture == TDialogPicture::Send;
    const bool box = picture == TDialogPicture::Minus || picture == TDialogPicture::Plus;
    // Error and Send are 32 by 32, Minus and Plus 9 by 9, and the four module marks 16 by 16.
    QPixmap pixmap(large ? 32 : box ? 9 : 16, large ? 32 : box ? 9 : 16);
    // Transparent so that the corners outside the drawn shapes show the widget behind.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Antialiasing is off only for the boxes, whose lines must stay sharp at 9 pixels.
    painter.setRenderHint(QPainter::Antialiasing, !box);
    switch (picture) {
    case TDialogPicture::Error:
        paintError(painter);
        break;
    case TDialogPicture::Send:
        paintSend(painter);
        break;
    case TDialogPicture::Minus:
    case TDialogPicture::Plus:
        paintBox(painter, picture == TDialogPicture::Plus);
        break;
    case TDialogPicture::Bpl:
        paintModuleMark(painter, QColor(150, 90, 20), QLatin1Char('P'));
        break;
    case TDialogPicture::Dll:
        paintModuleMark(painter, QColor(60, 90, 170), QLatin1Char('L'));
        break;
    case TDialogPicture::Vcl:
        paintModuleMark(painter, QColor(40, 130, 60), QLatin1Char('Q'));
        break;
    case TDialogPicture::Pas:
        paintModuleMark(painter, QColor(160, 40, 40), QLatin1Char('S'));
        break;
    }
    return pixmap;
}
