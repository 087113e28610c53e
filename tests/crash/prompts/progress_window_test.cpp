// The plain progress window of a delivery, fed from a delivering thread while the interface
// thread runs its event loop, and the "Error." box of a failure while it is open.
#include "crash/dispatch/failure_codes.h"
#include "crash/prompts/delivery_progress_window.h"
#include "crash/threads/main_thread_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Only a visible window counts, so a null result means the progress window was never shown or is
// already hidden or closed.
QWidget* progressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "DL_SERVER" && widget->isVisible()) return widget;
    return nullptr;
}

// An application and a progress window for it, fed by a thread without a raising thread.
struct TWindowTest {
    // QApplication keeps a reference to argc and uses argv, so both are fields declared before
    // Application: they are built first and outlive it.
    int Argc = 1;
    char Name[21] = "progress_window_test";
    char* Argv[2] = {Name, nullptr};
    QApplication Application{Argc, Argv};
    // Declared after Application, so the window is made once the application exists and is
    // destroyed before it.
    std::unique_ptr<TDeliveryProgress> Window =
        MakeProgressWindow(std::make_shared<TGuiThreadCalls>(nullptr), TDadeviModuleOptions{}, false);
};

TEST(ProgressWindow, ShowsStatusAndProgressAndTheErrorBoxOfAFailure) {
    TWindowTest test;
    QApplication& application = test.Application;
    std::unique_ptr<TDeliveryProgress>& window = test.Window;
    std::atomic<int> stage{0};
    std::string seenStatus, seenBox;
    int seenPosition = -1;
    bool boxOverWindow = false;
    // The delivering thread moves through stages. It sets 1 once the status and position are set,
    // then waits for the interface thread to set 2 before it records the failure and closes. It
    // sets 3 when done.
    std::thread delivering([&] {
        EXPECT_TRUE(window->Show());
        window->SetStatus("Message 1/1: Connecting with server...");
        window->SetPosition(40);
        stage = 1;
        while (stage == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RecordFailure(eeEmailSMTPError, 0, "[SMTP] Socket timeout.");
        window->Close();
        EXPECT_FALSE(window->IsOpen());
        stage = 3;
    });
    // The interface thread answers the box and looks at the window between the steps.
    QTimer poll;
    // Runs on the interface thread every 10 ms. Stage 2 is set even when no window is found, so
    // the delivering thread never waits forever; the status and position checks then fail instead.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stage == 1) {
            if (QWidget* shown = progressWindow()) {
                EXPECT_EQ(shown->windowTitle(), "Send.");
                seenStatus = shown->findChild<QLabel*>("Status")->text().toStdString();
                seenPosition = shown->findChild<QProgressBar*>("Progress")->value();
            }
            stage = 2;
        }
        // Any modal message box is read and accepted here, so it does not stay open and the loop
        // can reach stage 3. boxOverWindow records whether the progress window was still visible
        // when the box came.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seenBox = box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
                      box->detailedText().toStdString();
            boxOverWindow = progressWindow() != nullptr;
            box->accept();
        }
        if (stage == 3) application.quit();
    });
    poll.start(10);
    // Ends the event loop after 20 seconds if stage 3 is never reached, so a hang fails the checks
    // instead of blocking the run.
    QTimer::singleShot(20000, &application, &QApplication::quit);
    application.exec();
    delivering.join();
    EXPECT_EQ(seenStatus, "Message 1/1: Connecting with server...");
    EXPECT_EQ(seenPosition, 40);
    EXPECT_EQ(seenBox, "Error.|Sorry, sending the message didn't work.|[SMTP] Socket timeout.");
    // The failure is recorded before Close, yet the box must only appear once the window is no
    // longer visible.
    EXPECT_FALSE(boxOverWindow) << "the box comes once the window (its bar perhaps at 100 %) has gone";
    // Handles events still queued from Close before checking that the window is gone.
    QApplication::processEvents();
    EXPECT_EQ(progressWindow(), nullptr) << "closed when the delivery ends";
    EXPECT_FALSE(DeliveryFailureBox) << "no box once the window is closed";
}

// The program's interface thread waits for the report thread, dropping the user's input;
// the progress window's Escape still reaches it.
TEST(ProgressWindow, EscapeCancelsWhileTheProgramWaits) {
    TWindowTest test;
    std::unique_ptr<TDeliveryProgress>& window = test.Window;
    // shown is set only after Show returns, so the loop below never looks for the window too
    // early; done ends that loop.
    std::atomic<bool> shown{false}, done{false};
    bool cancelled = false;
    std::thread delivering([&] {
        EXPECT_TRUE(window->Show());
        shown = true;
        // Cancelled is polled for at most five seconds, so a lost Escape ends the thread with
        // cancelled false instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!window->Cancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancelled = window->Cancelled();
        window->Close();
        done = true;
    });
    bool pressed = false;
    while (!done) {
        // There is no exec here: the main thread only pumps window messages while it waits, and
        // the Escape must get through that pump.
        PumpWindowMessages();
        if (QWidget* shownWindow = shown ? progressWindow() : nullptr; shownWindow && !pressed) {
            // Escape is posted only once; the event queue takes ownership of the event and deletes
            // it after delivery.
            QCoreApplication::postEvent(shownWindow,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            pressed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    delivering.join();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(cancelled);
}

} // namespace
