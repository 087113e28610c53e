#include "crash/dialogs/dialog_run.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/threads/thread_state.h"
#include "crash/dialogs/shown_on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// A dialog that has not painted itself by then never will: the display does not take it.
constexpr auto kPaintWait = 2000ms;

} // namespace

bool TDialogWatch::TPaintSpy::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Show && !Watch_.OnScreen_.Shown()) Watch_.PaintCheck_.start(kPaintWait);
    return false;
}

TDialogWatch::TDialogWatch(QDialog& dialog, const TDadeviModuleOptions& options)
    : PaintSpy_(*this), Dialog_(dialog), AutoCloseSeconds_(options.DialogAutoCloseSeconds),
      OnScreen_(dialog, [&dialog] {
          // Without a window manager nobody else gives the dialog the keyboard, and only a
          // window on the screen can take it.
          QMetaObject::invokeMethod(
              &dialog, [&dialog] { dialog.activateWindow(); }, Qt::QueuedConnection);
      }) {
    // Input anywhere in the dialog is seen through the application.
    Dialog_.installEventFilter(&PaintSpy_);
    qApp->installEventFilter(this);
    if (AutoCloseSeconds_ > 0) {
        connect(&IdleTimer_, &QTimer::timeout, this, &TDialogWatch::countIdleSecond);
        IdleTimer_.setTimerType(Qt::PreciseTimer);
        IdleTimer_.start(1000);
    }
    if (options.DialogFlag(dfKeepOnTop)) {
        Dialog_.setWindowFlag(Qt::WindowStaysOnTopHint);
        connect(&FrontTimer_, &QTimer::timeout, this, &TDialogWatch::keepInFront);
        FrontTimer_.start(10);
    }
    PaintCheck_.setSingleShot(true);
    connect(&PaintCheck_, &QTimer::timeout, this, [this] {
        if (!OnScreen_.Shown()) Dialog_.done(kDialogNotShown);
    });
}

TDialogWatch::~TDialogWatch() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TDialogWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseMove:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == &Dialog_)
            IdleSeconds_ = 0;
        break;
    default:
        break;
    }
    return false;
}

void TDialogWatch::countIdleSecond() {
    if (++IdleSeconds_ < AutoCloseSeconds_) return;
    IdleTimer_.stop();
    if (BeforeAutoClose_) BeforeAutoClose_();
    Dialog_.close();
}

void TDialogWatch::DropTopMost() {
    FrontTimer_.stop();
    if (!(Dialog_.windowFlags() & Qt::WindowStaysOnTopHint)) return;
    Dialog_.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    Dialog_.show(); // a change of the window's flags hides it
}

// Another window of the program took the foreground: the dialog comes back in front of it.
// A box the dialog opened itself stays in front.
void TDialogWatch::keepInFront() {
    QWidget* active = QApplication::activeWindow();
    if (!active || active == &Dialog_ || Dialog_.isAncestorOf(active)) return;
    if (active->parentWidget() && active->parentWidget()->window() == &Dialog_) return;
    Dialog_.raise();
}

int RunReporterDialog(QDialog& dialog, TDialogWatch&) {
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    dialog.setWindowModality(Qt::ApplicationModal);
    TReporterState& state = Reporter();
    state.DialogShowing.store(true);
    int result = 0;
    {
        const TLentToProgram lent;
        result = dialog.exec();
    }
    state.DialogShowing.store(false);
    if (foreground && foreground != &dialog && foreground->isVisible()) {
        foreground->raise();
        foreground->activateWindow();
    }
    return result;
}

QScreen* ActiveScreen() {
    const QWidget* active = QApplication::activeWindow();
    return active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
}

void CentreOnActiveScreen(QWidget& window) {
    const QScreen* screen = ActiveScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
