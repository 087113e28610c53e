#include "crash/dialogs/link_label.h"

#include "crash/dialogs/dialog_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>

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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked_)
        Clicked_();
    QLabel::mouseReleaseEvent(event);
}

// From the keyboard the link follows like a button.
void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && Clicked_) {
        Clicked_();
        return;
    }
    QLabel::keyPressEvent(event);
}
