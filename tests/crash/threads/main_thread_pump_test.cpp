// While the main thread waits for a report with a dialog up, its pending window messages
// are dispatched; user input and quit requests are dropped.

#include "crash/threads/main_thread_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Receiver : public QObject {
public:
    int Custom = 0;
    int Keys = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) ++Custom;
        if (event->type() == QEvent::KeyPress) ++Keys;
        return QObject::event(event);
    }
};

TEST(MainThreadPump, DispatchesPendingMessagesAndDropsInputAndQuit) {
    int argc = 1;
    char name[] = "main_thread_pump_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QCoreApplication::postEvent(&application, new QEvent(QEvent::Quit));
    PumpWindowMessages();
    EXPECT_EQ(receiver.Custom, 1);
    EXPECT_EQ(receiver.Keys, 0);

    // The quit request is gone: the event loop ends only when told so afterwards.
    QTimer::singleShot(50, &application, [&application] { application.exit(7); });
    EXPECT_EQ(application.exec(), 7);
}

} // namespace
