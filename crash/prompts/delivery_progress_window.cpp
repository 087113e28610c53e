#include "crash/prompts/delivery_progress_window.h"

#include "crash/dialogs/progress_window.h"
#include "crash/dispatch/failure_codes.h"
#include "crash/prompts/report_message_box.h"
#include "crash/report/text_table.h"

#include <string>
#include <vector>

namespace {

// The dialogs' progress window behind the delivery's interface; a failed method's message,
// recorded while it is open, shows in a box captioned "Error." once the window has gone
// (not on top of a bar that may stand at 100 %), unless the user cancelled.
class TDialogProgress final : public TDeliveryProgress {
public:
    TDialogProgress(std::shared_ptr<TGuiThreadCalls> gui, const TDadeviModuleOptions& options,
                    TProgressPlacement placement)
        : Gui_(std::move(gui)), Options_(options), Placement_(placement) {}
    ~TDialogProgress() override { Close(); }

    bool Show() override {
        if (Window_) return Window_->Shown();
        Window_ = std::make_unique<TProgressWindow>(*Gui_, Options_, Placement_);
        if (!Window_->Shown()) return false;
        DeliveryFailureBox = [this](std::string_view message) { Failures_.emplace_back(message); };
        return true;
    }
    void SetStatus(const std::string& text) override {
        if (IsOpen()) Window_->SetStatusText(QString::fromStdString(text));
    }
    void SetPosition(int percent) override {
        // One call into the interface thread per per cent, not per chunk.
        if (!IsOpen() || percent == Position_) return;
        Position_ = percent;
        Window_->SetPosition(percent);
    }
    bool Cancelled() const override { return IsOpen() && Window_->Cancelled(); }
    void Close() override {
        if (!Window_) return;
        if (Window_->Shown()) DeliveryFailureBox = nullptr;
        const bool cancelled = Window_->Cancelled();
        Window_->Close();
        Window_.reset();
        Position_ = -1;
        std::vector<std::string> failures = std::move(Failures_);
        Failures_.clear();
        if (cancelled) return;
        // A sentence for the user; the method's own words (an SMTP transcript) behind Details.
        const std::string sentence(DadeviText(Options_.Texts, txSendingFailed));
        for (const std::string& text : failures)
            Gui_->Run([&] { RunMessageBox("Error.", sentence, QMessageBox::Critical, text); });
    }
    bool IsOpen() const override { return Window_ && Window_->Shown(); }

private:
    std::shared_ptr<TGuiThreadCalls> Gui_;
    TDadeviModuleOptions Options_;
    TProgressPlacement Placement_;
    std::unique_ptr<TProgressWindow> Window_;
    int Position_ = -1;
    std::vector<std::string> Failures_; // recorded while the window was open
};

} // namespace

std::unique_ptr<TDeliveryProgress> MakeProgressWindow(std::shared_ptr<TGuiThreadCalls> gui,
                                                      const TDadeviModuleOptions& options, bool background) {
    if (!HasWidgetApplication()) return std::make_unique<TSilentProgress>();
    return std::make_unique<TDialogProgress>(std::move(gui), options,
                                             background ? TProgressPlacement::Background
                                                        : TProgressPlacement::Foreground);
}
