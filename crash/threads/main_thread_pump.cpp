/*
 * Runs one batch of pending main-thread events with a filter that drops quit events and user input
 * aimed at windows without kTakesInputWhileWaiting. A TLentToProgram marks the thread as lent to
 * the program while the events run, so a fault inside them is not taken for a failure of the
 * reporter.
 */
#include "crash/threads/main_thread_pump.h"

#include "crash/threads/thread_state.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool takesInput(const QWidget* widget) {
    // The property is read from the widget's top-level window, so every child widget of a marked
    // window takes input.
    return widget && widget->window()->property(kTakesInputWhileWaiting).toBool();
}

// The input of a window goes first to its system window, then to its widgets.
bool takesInput(QObject* receiver) {
    // A QWindow is matched to the top-level widget that owns it. Any receiver that is neither a
    // widget nor such a window never takes input, so its input is dropped.
    if (receiver->isWidgetType()) return takesInput(static_cast<QWidget*>(receiver));
    if (const auto* window = qobject_cast<QWindow*>(receiver))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return takesInput(top);
    return false;
}

// Drops what the user must not do while the report is made.
class TWaitFilter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (isUserInput(event->type()) && !takesInput(receiver)) {
            // Only input that came from the system beeps, and mouse moves never do, so moving the
            // mouse stays silent.
            if (event->spontaneous() && event->type() != QEvent::MouseMove) QApplication::beep();
            return true;
        }
        // Returning true swallows the quit event; all other events pass through.
        return event->type() == QEvent::Quit;
    }
};

} // namespace

void PumpWindowMessages() {
    QCoreApplication* application = QCoreApplication::instance();
    // Outside the application's own thread, or without an application, nothing is pumped.
    if (!application || QThread::currentThread() != application->thread()) return;
    TWaitFilter filter;
    application->installEventFilter(&filter);
    // Declared after the filter is installed, so it is destroyed first and restores the fault
    // recovery only after the filter has been removed.
    const TLentToProgram lent;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The filter lives on the stack, so it must be removed before this function returns.
    application->removeEventFilter(&filter);
}
