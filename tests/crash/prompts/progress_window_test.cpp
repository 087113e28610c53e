// The plain progress window of a delivery, fed from a delivering thread while the interface
// thread runs its event loop, and the "Error." box of a failure while it is open.
#include "crash/dispatch/failure_codes.h"
#include "crash/prompts/delivery_progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QWidget* progressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "DL_SERVER" && widget->isVisible()) return widget;
    return nullptr;
}

TEST(ProgressWindow, ShowsStatusAndProgressAndTheErrorBoxOfAFailure) {
    int argc = 1;
    char name[] = "progress_window_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::unique_ptr<TDeliveryProgress> window =
        MakeProgressWindow(std::make_shared<TGuiThreadCalls>(nullptr), TDadeviModuleOptions{}, false);
    std::atomic<int> stage{0};
    std::string seenStatus, seenBox;
    int seenPosition = -1;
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
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stage == 1) {
            if (QWidget* shown = progressWindow()) {
                EXPECT_EQ(shown->windowTitle(), "Send.");
                seenStatus = shown->findChild<QLabel*>("Status")->text().toStdString();
                seenPosition = shown->findChild<QProgressBar*>("Progress")->value();
            }
            stage = 2;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seenBox = box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
                      box->detailedText().toStdString();
            box->accept();
        }
        if (stage == 3) application.quit();
    });
    poll.start(10);
    QTimer::singleShot(20000, &application, &QApplication::quit);
    application.exec();
    delivering.join();
    EXPECT_EQ(seenStatus, "Message 1/1: Connecting with server...");
    EXPECT_EQ(seenPosition, 40);
    // A sentence for the user; what the server said behind Details.
    EXPECT_EQ(seenBox, "Error.|Sorry, sending the message didn't work.|[SMTP] Socket timeout.");
    QApplication::processEvents();
    EXPECT_EQ(progressWindow(), nullptr) << "closed when the delivery ends";
    EXPECT_FALSE(DeliveryFailureBox) << "no box once the window is closed";
}

} // namespace
