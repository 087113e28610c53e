// Draws the capsule volume picture of the capsules editor: the eight standard capsule
// sizes, largest first, each with its number and volume. Run by draw-capsule-picture.sh.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// One piece of a capsule in `bounds`: a cylinder with a half-round end at the top (the
// cap) or at the bottom (the body), shaded across its width so that it looks round.
void drawPiece(QPainter& painter, const QRectF& bounds, bool roundTop, const QColor& colour) {
    const double radius = bounds.width() / 2;
    QPainterPath piece;
    if (roundTop) {
        piece.moveTo(bounds.left(), bounds.top() + radius);
        piece.arcTo(QRectF(bounds.left(), bounds.top(), bounds.width(), 2 * radius), 180, -180);
        piece.lineTo(bounds.right(), bounds.bottom());
        piece.lineTo(bounds.left(), bounds.bottom());
    } else {
        piece.moveTo(bounds.left(), bounds.top());
        piece.lineTo(bounds.right(), bounds.top());
        piece.lineTo(bounds.right(), bounds.bottom() - radius);
        piece.arcTo(QRectF(bounds.left(), bounds.bottom() - 2 * radius, bounds.width(), 2 * radius), 0, -180);
    }
    piece.closeSubpath();
    QLinearGradient shade(bounds.left(), 0, bounds.right(), 0);
    shade.setColorAt(0, colour.darker(135));
    shade.setColorAt(0.3, colour.lighter(125));
    shade.setColorAt(1, colour.darker(150));
    painter.setPen(QPen(QColor(60, 60, 60), 1.2));
    painter.setBrush(shade);
    painter.drawPath(piece);
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    struct Capsule {
        const char* number;
        const char* volume;
        double length; // millimetres, closed capsule
        double width;
    };
    const Capsule capsules[] = {{"000", "1,37", 26.1, 9.9}, {"00", "0,95", 23.3, 8.5},
                                {"0", "0,68", 21.7, 7.6},   {"1", "0,50", 19.4, 6.9},
                                {"2", "0,37", 18.0, 6.3},   {"3", "0,30", 15.9, 5.8},
                                {"4", "0,21", 14.3, 5.3},   {"5", "0,17", 11.1, 4.9}};
    QImage image(528, 230, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont title("Liberation Sans");
    title.setPixelSize(15);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(0, 6, 528, 20), Qt::AlignCenter, "Volumes das cápsulas (ml)");

    const double scale = 6.0; // pixels per millimetre
    const int slot = 528 / 8;
    for (int i = 0; i < 8; ++i) {
        const Capsule& c = capsules[i];
        const double length = c.length * scale, width = c.width * scale;
        const double centreX = slot * i + slot / 2.0;
        const double top = 200 - length; // standing on one line
        // Two pieces as a closed capsule shows them: the body, a little narrower, from
        // the bottom up under the cap; the cap over its upper half. Each piece has one
        // rounded outer end and an open end hidden in or lying on the other piece.
        const double bodyWidth = width * 0.93;
        drawPiece(painter, QRectF(centreX - bodyWidth / 2, top + length * 0.2, bodyWidth, length * 0.8),
                  false, QColor(245, 222, 120));
        drawPiece(painter, QRectF(centreX - width / 2, top, width, length * 0.5), true, QColor(200, 40, 40));

        QFont label("Liberation Sans");
        label.setPixelSize(14);
        label.setBold(true);
        painter.setFont(label);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(slot * i, 204, slot, 14), Qt::AlignCenter, c.number);
        label.setBold(false);
        label.setPixelSize(13);
        painter.setFont(label);
        painter.drawText(QRectF(slot * i, 216, slot, 14), Qt::AlignCenter, QString(c.volume) + " ml");
    }
    painter.end();
    QImageWriter writer(argv[1], "jpeg");
    writer.setQuality(90);
    return writer.write(image) ? 0 : 1;
}
