/*
 * Sends a finished report on to its other outputs: the screenshot file, the clipboard and the
 * delivery. MustBeSent decides both the screenshot save and the delivery. DeliverReport builds a
 * TDeliveryJob, a self-contained copy of the run, and either delivers it in the current thread or
 * hands it to a detached thread. Background deliveries are counted under backgroundLock.
 * WaitForBackgroundDeliveries is registered with atexit on the first one and waits, for a limited
 * time, for the count to reach zero.
 */
#include "crash/run/report_outputs.h"

#include "crash/delivery/report_delivery.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/gui/clipboard_keeper.h"
#include "crash/gui/gui_thread.h"
#include "crash/log/delivery_files.h"
#include "crash/log/screenshot.h"
#include "crash/prompts/delivery_progress_window.h"
#include "crash/prompts/report_message_box.h"
#include "crash/run/burst_rule.h"
#include "crash/run/report_inputs.h"
#include "crash/watch/run_time_limit.h"

#include "crash/threads/thread_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::mutex backgroundLock;
std::condition_variable backgroundEnded;
int backgroundDeliveries = 0;

void backgroundDeliveryStarts() {
    static std::once_flag waitAtExit;
    // Registered only once, and only when a background delivery is ever started.
    std::call_once(waitAtExit, [] { std::atexit(WaitForBackgroundDeliveries); });
    const std::lock_guard lock(backgroundLock);
    // Raised before the thread starts, so a wait at exit cannot miss it.
    ++backgroundDeliveries;
}

void backgroundDeliveryEnds() {
    const std::lock_guard lock(backgroundLock);
    --backgroundDeliveries;
    // Wakes the waiter, which rechecks that the count is zero.
    backgroundEnded.notify_all();
}

void copyToClipboard(TGuiThreadCalls& gui, const std::string& text) {
    const QString copy = QString::fromStdString(text);
    gui.Run([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(copy);
        KeepClipboardText(copy);
    });
}

std::string computerName() {
    char host[256] = {};
    // The zeroed array and the size minus one keep a terminator even for a truncated name; a
    // failure gives an empty name.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return host;
}

// The delivery's own copy of what it needs of the run; its record points into the copy.
std::unique_ptr<TDeliveryJob> deliveryJobOf(TReportRunContext& run, std::shared_ptr<TGuiThreadCalls> gui) {
    auto job = std::make_unique<TDeliveryJob>();
    const TReporterState& state = Reporter();
    job->Options.Assign(*run.Options);
    job->Settings = run.Settings;
    job->LogFileName = run.LogFileName;
    job->ReportText = run.Record.ReportText;
    job->TextToSend = run.TextToSend;
    job->ExceptionClass = run.Run.Exception.ClassName;
    job->ExceptionMessage = run.Run.Exception.Message;
    job->ReportId = run.ReportId;
    job->ProgramVersion = ProgramVersion();
    // The address the user typed takes precedence over the configured MailSender.
    job->Sender = state.UserEmail.empty() ? run.Options->MailSender : state.UserEmail;
    job->ComputerName = computerName();
    job->ExceptionTime = run.ExceptionTime;
    job->ExceptionAddress = run.Run.Request.Address;
    job->AttachScreenshot = state.UserChoseScreenshot;
    job->Files = DeliveryFileNames(run.LogFileName);
    job->Exception = run.Run.Exception;
    job->Exception.Object = nullptr; // the raising thread may go on and free it
    job->CallStack = run.Stack;
    job->Record = run.Record;
    // Retargeted to the job's own copies, since a background delivery may read them after the
    // run's members are gone.
    job->Record.ExceptionObject = &job->Exception;
    job->Record.CallStack = &job->CallStack;
    job->Record.CurrentModuleOptions = &job->Options;
    job->CopyToClipboard = [gui](const std::string& text) { copyToClipboard(*gui, text); };
    job->ShowResultBox = [gui](const std::string& caption, const std::string& text, bool success) {
        // Without a widget application no result box is shown.
        if (!HasWidgetApplication()) return;
        gui->Run([&] {
            RunMessageBox(caption, text, success ? QMessageBox::Information : QMessageBox::Critical);
        });
    };
    if (run.Settings.SendFlag(sfShowProgress))
        job->Progress = MakeProgressWindow(gui, *run.Options, run.Settings.SendFlag(sfBackgroundThread));
    return job;
}

bool deliveryConfigured(const TDadeviModuleOptions& options) {
    // Any nonzero mode counts; both 0 means there is nothing to send.
    return options.MailMode != 0 || options.WebMode != 0;
}

} // namespace

bool MustBeSent(const TReportRunContext& run) {
    const TReporterState& state = Reporter();
    // DialogKind 0 means no dialog was shown, so the report is sent without the user choosing to.
    return deliveryConfigured(*run.Options) && !state.DuplicateRun &&
           (state.UserChoseSend || run.DialogKind == 0);
}

void TakeScreenshotStep(TReportRunContext& run) {
    if (!deliveryConfigured(*run.Options) || !run.Settings.SendFlag(sfSendScreenshot) ||
        !HasWidgetApplication())
        return;
    const bool foregroundOnly = run.Settings.SendFlag(sfScreenshotForegroundOnly);
    run.Gui.Run([&] { run.Screenshot = TakeScreenshot(foregroundOnly); });
}

void SaveScreenshotStep(TReportRunContext& run) {
    // Otherwise the picture is only dropped below.
    if (!run.Screenshot.isNull() && Reporter().UserChoseScreenshot && MustBeSent(run)) {
        const std::string file = DeliveryFileNames(run.LogFileName).Screenshot;
        run.Gui.Run([&] { SaveScreenshotPng(run.Screenshot, file); });
    }
    run.Screenshot = QImage();
}

void CopyReportToClipboard(TReportRunContext& run) {
    if (!Reporter().UserChoseClipboard) return;
    const QString text = QString::fromStdString(run.Record.ReportText);
    run.Gui.Run([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
        KeepClipboardText(text);
    });
}

bool DeliverReport(TReportRunContext& run) {
    if (!MustBeSent(run)) return false;
    // True when called from a thread other than the raising one; on the raising thread the
    // delivery always runs here, even with the background flag set.
    const bool inReportThread = gettid() != run.Run.ThreadId;
    if (!run.Settings.SendFlag(sfBackgroundThread) || !inReportThread) {
        std::unique_ptr<TDeliveryJob> job =
            deliveryJobOf(run, std::make_shared<TGuiThreadCalls>(run.Run.RunInRaisingThread));
        job->RunInRaisingThread = run.Run.RunInRaisingThread;
        // A delivery that waits for a slow server is no stuck run: it ends by its deadline.
        job->DeadlineSet = [](std::chrono::steady_clock::time_point deadline) { AllowRunUntil(deadline); };
        DeliverJob(*job);
        // False makes the caller delete the screenshot file and apply the burst rule itself.
        return false;
    }
    // The raising thread goes on meanwhile: the events of this delivery run in its thread,
    // and its windows reach the interface thread by posted calls.
    std::shared_ptr<TDeliveryJob> job = deliveryJobOf(run, std::make_shared<TGuiThreadCalls>(nullptr));
    // Events of a background delivery run directly in the delivering thread.
    job->RunInRaisingThread = [](const std::function<void()>& handler) { handler(); };
    backgroundDeliveryStarts();
    std::thread([job, options = run.Options]() mutable {
        RunGuarded([&] {
            DeliverJob(*job);
            ApplyBurstRule(*options);
        });
        // After the guarded call returns, so the count drops however the delivery ended.
        backgroundDeliveryEnds();
    }).detach();
    return true;
}

void WaitForBackgroundDeliveries() {
    std::unique_lock lock(backgroundLock);
    // The e-mail and the upload, each within its deadline.
    backgroundEnded.wait_for(lock, 2 * DeliveryTimeLimit() + std::chrono::seconds(5),
                             [] { return backgroundDeliveries == 0; });
}

void DeleteScreenshotFile(const TReportRunContext& run) {
    // The result is ignored, so a missing file, such as when no screenshot was saved, does no
    // harm.
    std::remove(DeliveryFileNames(run.LogFileName).Screenshot.c_str());
}
