#pragma once

// The progress window of a delivery: a status line and a progress bar. The window lives in
// the interface thread; the delivery drives it from its own thread through this class, whose
// calls each wait until the interface thread carried them out.
//   crash/dialogs/progress_window.h: TProgressWindow, TProgressPlacement, ProgressStatusText.

#include "crash/gui/gui_thread.h"
#include "crash/options/module_options.h"
#include "crash/report/text_table.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

class TProgressDialog;

// In front of every window while the user waits for the delivery; at the bottom right corner
// of the work area while it runs in the background.
enum class TProgressPlacement { Foreground, Background };

// Text 111's "%s %d/%d: " prefix of an e-mail delivery: "Message 1/2: Sending message...".
// Without recipients (recipients 0) the status alone.
QString ProgressStatusText(const TDadeviTextTable& texts, TDadeviTextIndex status, int recipient = 0,
                           int recipients = 0);

class TProgressWindow {
public:
    // Opens the window (caption text 110, the send picture, an empty status line, the bar at
    // 0). gui must stay valid while the window is open: a background delivery passes one of
    // its own, made without the raising thread (TGuiThreadCalls(nullptr)).
    TProgressWindow(TGuiThreadCalls& gui, const TDadeviModuleOptions& options, TProgressPlacement placement);
    // Closes the window when it is still open.
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // False when no window could be opened (no widget application, the interface thread
    // does not answer, windows are lost): every other call then does nothing.
    bool Shown() const { return Shown_; }

    // The status line: one of the texts 112 to 122, with the recipient prefix when
    // recipients is not 0, or any text.
    void SetStatus(TDadeviTextIndex status, int recipient = 0, int recipients = 0);
    void SetStatusText(const QString& text);
    // The bar, in per cent of the message bytes sent (cut to 0..100).
    void SetPosition(int percent);
    // Waits in steps of 50 ms until the window has painted itself, at most limit.
    bool WaitUntilPainted(std::chrono::milliseconds limit = std::chrono::seconds(2));
    // The user closed the window: the delivery may give up.
    bool Cancelled() const { return Cancelled_->load(); }
    void Close();

private:
    void keepPainted();

    TGuiThreadCalls& Gui_;
    const TDadeviTextTable Texts_;
    TProgressDialog* Window_ = nullptr; // owned by the interface thread
    std::shared_ptr<std::atomic<bool>> Cancelled_;
    std::shared_ptr<std::atomic<bool>> Painted_;
    bool Shown_ = false;
};
