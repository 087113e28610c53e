#pragma once

// A text drawn as a link: underlined, blue, a pointing hand, and an action on a click.
//   crash/dialogs/link_label.h: TLinkLabel.

#include <QLabel>
#include <functional>

class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, std::function<void()> clicked, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> Clicked_;
};
