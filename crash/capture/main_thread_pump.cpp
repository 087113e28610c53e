/*
 * Runs one bounded step of the main thread's event loop while it waits. A temporary
 * application-wide event filter counts each event it lets through and swallows user input and quit
 * requests. PumpWindowMessages calls processEvents in batches until the step's share has been
 * delivered or a batch brings nothing new. Only the thread that owns the application instance
 * pumps; any other thread, or a program without an application, returns at once. The filter lives
 * on the stack and is removed before return, so its counters start at zero on every step.
 */
#include "crash/capture/main_thread_pump.h"

#include <QApplication>
#include <QEvent>
#include <QThread>

namespace {

// True for keyboard, shortcut, mouse, wheel, non-client mouse, touch, tablet and context-menu
// events; anything else, such as paint or timer events, is let through and counted as delivered.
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

// Counts the messages of one step and drops what the user must not do meanwhile.
class TWaitFilter : public QObject {
public:
    int Delivered = 0;
    int Dropped = 0;

protected:
    // Checked in order: user input, then Quit, then everything else. Returning true stops the
    // event before it reaches its receiver.
    bool eventFilter(QObject*, QEvent* event) override {
        if (isUserInput(event->type())) {
            // The beep is only for spontaneous input that comes from the window system, and mouse
            // moves, which arrive in streams, stay silent; input posted by the program itself is
            // dropped without a sound.
            if (event->spontaneous() && event->type() != QEvent::MouseMove) QApplication::beep();
            ++Dropped;
            return true;
        }
        // Dropping the quit request keeps the application's loop from ending while the report
        // thread still runs.
        if (event->type() == QEvent::Quit) {
            ++Dropped;
            return true;
        }
        ++Delivered;
        return false;
    }
};

} // namespace

void PumpWindowMessages() {
    QCoreApplication* application = QCoreApplication::instance();
    // processEvents only dispatches the calling thread's events, so a call from another thread
    // would never reach the windows.
    if (!application || QThread::currentThread() != application->thread()) return;
    TWaitFilter filter;
    application->installEventFilter(&filter);
    // Qt hands pending messages over in batches; one batch per step, and no more once the
    // step's share has been delivered.
    for (int batch = 0; batch < kMessagesPerStep && filter.Delivered < kMessagesPerStep; ++batch) {
        // If a batch changes neither counter, nothing was pending and the loop ends early. With
        // kMessagesPerStep 11 and 4 events per batch, Delivered reaches 12 after three batches and
        // the loop stops.
        const int before = filter.Delivered + filter.Dropped;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (filter.Delivered + filter.Dropped == before) break;
    }
    // The filter must be removed before it goes out of scope, or the application would keep a
    // pointer to a destroyed object.
    application->removeEventFilter(&filter);
}
