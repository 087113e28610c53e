/*
 * A QLabel that acts as a link: the constructor sets the link's look and Tab focus, and a left
 * click, Space or Return calls the stored action.
 */
#include "crash/dialogs/link_label.h"

#include "crash/dialogs/dialog_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TLinkLabel::TLinkLabel(const QString& text, std::function<void()> clicked, QWidget* parent)
    : QLabel(text, parent), Clicked_(std::move(clicked)) {
    setFont(DialogFont(false, true));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The action runs only when the left button is released inside the label, so a press dragged
    // off it does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked_)
        Clicked_();
    QLabel::mouseReleaseEvent(event);
}

// From the keyboard the link follows like a button.
void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    // Space and Return are taken here; every other key goes on to QLabel.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && Clicked_) {
        Clicked_();
        return;
    }
    QLabel::keyPressEvent(event);
}

// The keyboard reaches the link with Tab: a dotted frame shows that it has it.
void TLinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // Shrunk by one so that the frame's right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
