/*
 * Shows delivery progress as a Qt dialog, a TDeliveryProgress that the delivering thread feeds
 * while every widget is built and changed only inside Gui_->Run calls. Widgets are held in
 * QPointers: once the window is deleted they turn null and the updates do nothing. Show opens the
 * window once and installs DeliveryFailureBox. Close removes it, and the destructor calls Close.
 * Without a widget application MakeProgressWindow returns TSilentProgress.
 */
#include "crash/run/progress_window.h"

#include "crash/capture/failure_codes.h"
#include "crash/run/message_box.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>

namespace {

class TProgressWindow final : public TDeliveryProgress {
public:
    TProgressWindow(std::shared_ptr<TGuiThreadCalls> gui, std::string caption)
        : Gui_(std::move(gui)), Caption_(std::move(caption)) {}
    ~TProgressWindow() override { Close(); }

    bool Show() override {
        if (Open_) return true;
        Gui_->Run([this] {
            auto* window = new QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
            window->setObjectName("DL_SERVER");
            // close() in Close then deletes the window and its children, which nulls the
            // QPointers.
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWindowTitle(QString::fromStdString(Caption_));
            auto* layout = new QVBoxLayout(window);
            auto* status = new QLabel(window);
            status->setObjectName("Status");
            status->setMinimumWidth(320);
            auto* bar = new QProgressBar(window);
            bar->setObjectName("Progress");
            bar->setRange(0, 100);
            layout->addWidget(status);
            layout->addWidget(bar);
            window->show();
            Window_ = window;
            Status_ = status;
            Bar_ = bar;
        });
        // When the posted call did not run, Window_ stays null, so Show returns false and a later
        // Show tries again.
        Open_ = !Window_.isNull();
        if (Open_) {
            // The callback holds its own reference to the interface-thread caller, independent of
            // this window's lifetime.
            const std::shared_ptr<TGuiThreadCalls> gui = Gui_;
            DeliveryFailureBox = [gui](std::string_view message) {
                // Copied because the string_view may not outlive the call.
                const std::string text(message);
                gui->Run([&] { RunMessageBox("Error.", text); });
            };
        }
        return Open_;
    }
    void SetStatus(const std::string& text) override {
        if (!Open_) return;
        const QString status = QString::fromStdString(text);
        Gui_->Run([&] {
            if (Status_) Status_->setText(status);
        });
    }
    void SetPosition(int percent) override {
        // One call into the interface thread per per cent, not per chunk.
        if (!Open_ || percent == Position_) return;
        Position_ = percent;
        Gui_->Run([&] {
            if (Bar_) Bar_->setValue(percent);
        });
    }
    // The window has no cancel control.
    bool Cancelled() const override { return false; }
    void Close() override {
        if (!Open_) return;
        // Cleared first, so a second Close, such as the destructor's after an explicit one,
        // returns at once.
        Open_ = false;
        DeliveryFailureBox = nullptr;
        Gui_->Run([this] {
            if (Window_) Window_->close();
        });
    }
    bool IsOpen() const override { return Open_; }

private:
    std::shared_ptr<TGuiThreadCalls> Gui_;
    std::string Caption_;
    QPointer<QWidget> Window_;
    QPointer<QLabel> Status_;
    QPointer<QProgressBar> Bar_;
    bool Open_ = false;
    int Position_ = -1;
};

} // namespace

std::unique_ptr<TDeliveryProgress> MakeProgressWindow(std::shared_ptr<TGuiThreadCalls> gui,
                                                      const std::string& caption) {
    if (!HasWidgetApplication()) return std::make_unique<TSilentProgress>();
    return std::make_unique<TProgressWindow>(std::move(gui), caption);
}
