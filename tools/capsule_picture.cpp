// Draws the capsule volume picture of the capsules editor: the eight standard capsule
// sizes, largest first, each with its number and volume. Run by draw-capsule-picture.sh.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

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
        const QRectF body(centreX - width / 2, 200 - length, width, length); // standing on one line
        // The cap covers the upper half and a little more; the body is the lower half.
        QPainterPath whole;
        whole.addRoundedRect(body, width / 2, width / 2);
        painter.setPen(QPen(QColor(60, 60, 60), 1.2));
        painter.setBrush(QColor(250, 235, 150));
        painter.drawPath(whole);
        QPainterPath cap;
        cap.addRoundedRect(QRectF(body.left(), body.top(), width, length * 0.55), width / 2, width / 2);
        cap.addRect(QRectF(body.left(), body.top() + length * 0.3, width, length * 0.25));
        painter.setBrush(QColor(200, 40, 40));
        painter.drawPath(cap.simplified());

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
