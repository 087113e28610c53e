#include "crash/dialogs/shown_on_screen.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <chrono>
#include <cstdlib>

namespace {

// A display of fewer colours rounds each channel; a caret or a focus frame may blink between
// the two pictures. What matches beyond that is the window's picture.
constexpr int kChannelTolerance = 8;
constexpr int kSampleStep = 3;
constexpr double kMatchingShare = 0.9;
// How soon a paint that did not reach the display is made again.
constexpr auto kRepaintStep = std::chrono::milliseconds(100);

bool samePixel(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kChannelTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kChannelTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannelTolerance;
}

} // namespace

TScreenCheck CheckShownOnScreen(QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen || !window.windowHandle() || !window.isVisible()) return TScreenCheck::Unknown;
    // The window's own pixels as the display has them (on X11 the server's, not Qt's buffer);
    // a window the display does not show has none, and its place on the screen tells.
    QImage shown = screen->grabWindow(window.winId()).toImage();
    if (shown.isNull()) {
        const QRect place(window.mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), window.size());
        shown = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
    }
    if (shown.isNull()) return TScreenCheck::Unknown;
    shown = shown.convertToFormat(QImage::Format_RGB32);
    QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (painted.isNull()) return TScreenCheck::Unknown;
    if (painted.size() != shown.size()) painted = painted.scaled(shown.size());

    long samples = 0, matching = 0;
    for (int y = 0; y < shown.height(); y += kSampleStep) {
        const auto* shownRow = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* paintedRow = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < shown.width(); x += kSampleStep) {
            ++samples;
            if (samePixel(shownRow[x], paintedRow[x])) ++matching;
        }
    }
    if (samples == 0) return TScreenCheck::Unknown;
    return static_cast<double>(matching) >= kMatchingShare * static_cast<double>(samples)
               ? TScreenCheck::Shown
               : TScreenCheck::NotShown;
}

TShownOnScreenWatch::TShownOnScreenWatch(QWidget& window, std::function<void()> shown)
    : Window_(window), ShownAction_(std::move(shown)) {
    // The paint is seen where it arrives, after every filter of the program had its say.
    Window_.installEventFilter(this);
    Recheck_.setSingleShot(true);
    connect(&Recheck_, &QTimer::timeout, this, [this] { check(true); });
}

bool TShownOnScreenWatch::eventFilter(QObject*, QEvent* event) {
    // Qt has painted: whether the display shows it is seen once the paint is on its way there.
    if (event->type() == QEvent::Paint && !Shown_ && !Checking_ && !CheckQueued_) {
        CheckQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { check(false); }, Qt::QueuedConnection);
    }
    return false;
}

void TShownOnScreenWatch::check(bool paintAgain) {
    CheckQueued_ = false;
    if (Shown_ || !Window_.isVisible()) return;
    Checking_ = true;
    if (paintAgain) Window_.repaint();
    const TScreenCheck seen = CheckShownOnScreen(Window_);
    Checking_ = false;
    if (seen == TScreenCheck::NotShown) {
        Recheck_.start(kRepaintStep);
        return;
    }
    Shown_ = true;
    if (ShownAction_) ShownAction_();
}
