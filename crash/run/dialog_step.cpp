#include "crash/run/dialog_step.h"

#include "crash/dialogs/dialog_run.h"
#include "crash/dialogs/reproduce_request.h"
#include "crash/dispatch/failure_codes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/gui/outside_notice.h"
#include "crash/prompts/report_message_box.h"
#include "crash/report/text_table.h"
#include "crash/run/error_dialogs.h"
#include "crash/run/termination.h"
#include "crash/threads/thread_state.h"

#include <QApplication>
#include <cstdio>

namespace {

void writeReportToConsole(const std::string& report) {
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}

// The request for the steps to reproduce: a label, a text field and OK.
std::string runReproduceRequest(const TDadeviModuleOptions& options) {
    TReproduceRequest request(options.Texts);
    TDialogWatch watch(request, options);
    if (RunReporterDialog(request, watch) == kDialogNotShown) return {};
    return request.Steps().toStdString();
}

void recordShowError(const TReportRunContext& run) {
    RecordFailure(eeShowError, run.Run.Request.Address, "Cannot show the DialogBox window.");
}

void showMessageBoxInstead(TReportRunContext& run) {
    // A box cut short by a fault of the program while it showed was shown all the same.
    if (!ShowExceptionMessageBox(run.Gui, ExceptionMessageShown(), *run.Options) &&
        !Reporter().WindowsLost.load())
        recordShowError(run);
}

// No window of the program could show the error: the user is told at once by a box of a
// small program of its own, and, when the interface thread was only busy, by the program's
// own box once that thread is back at its events.
void tellWithoutTheProgramsWindow(TReportRunContext& run, bool windowsLost) {
    const std::string caption(DadeviText(run.Options->Texts, txErrorOccurred));
    std::string message = ExceptionMessageShown() + "\n\n";
    message += windowsLost ? "The program's window stopped at an earlier error and cannot show this one."
                           : "The program's window did not answer in time to show this error.";
    if (run.Options->LogEnabled && !run.LogFileName.empty())
        message += " Its report is written to the log file " + run.LogFileName + ".";
    ShowNoticeOutside(caption, message);
    if (!windowsLost)
        run.Gui.Post([caption, message] {
            if (HasWidgetApplication()) RunMessageBox(caption, message, QMessageBox::Critical);
        });
}

} // namespace

void BringMainWindowToFront(TReportRunContext& run) {
    if (run.DialogKind == 0 || run.Run.Request.OutputMode != omWindowed || !HasWidgetApplication()) return;
    run.Gui.Run([] {
        QWidget* window = QApplication::activeWindow();
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (!window && candidate->isVisible()) window = candidate;
        if (!window) return;
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    });
}

void PresetUserChoices(const TDadeviModuleOptions& options) {
    TReporterState& state = Reporter();
    state.UserChoseSend = options.MailMode != 0 || options.WebMode != 0;
    state.UserChoseScreenshot = (options.SendFlags >> sfSendScreenshot) & 1u;
    state.UserChoseClipboard = false;
}

std::string ExceptionMessageShown() {
    const TReporterState& state = Reporter();
    return state.CustomMessage.empty() ? state.LastExceptionMessage : state.CustomMessage;
}

int ShowDialog(int kind, TReportRunContext& run, bool expanded) {
    TDialogOutcome outcome = TDialogOutcome::Done;
    switch (kind) {
    case 0:
        return 0;
    case 2:
        outcome = ShowClassicDialog(run);
        break;
    case 3:
        outcome = ShowDetailedDialog(run, expanded);
        break;
    default:
        showMessageBoxInstead(run);
        return 0;
    }
    if (outcome == TDialogOutcome::NotShown && !Reporter().WindowsLost.load()) {
        recordShowError(run);
        ShowExceptionMessageBox(run.Gui, ExceptionMessageShown(), *run.Options);
    }
    return outcome == TDialogOutcome::DetailsAsked ? 3 : 0;
}

void ShowDialogStep(TReportRunContext& run) {
    PresetUserChoices(*run.Options);
    if (run.DialogKind == 0) return;
    if (DeliverActionNotify(run.Events, atShowingDialog)) {
        // A program without a widget application has no windows to show: it is a console
        // program, whatever mode the exception came with.
        const int mode = run.Run.Request.OutputMode == omWindowed && !HasWidgetApplication()
                             ? omConsole
                             : run.Run.Request.OutputMode;
        if (Reporter().WindowsLost.load()) {
            // The interface thread faulted inside a dialog and waits for good: no window now.
            tellWithoutTheProgramsWindow(run, true);
        } else if (mode == omConsole) {
            writeReportToConsole(run.Record.ReportText);
        } else if (mode == omWindowed) {
            if (run.DialogKind != 1) run.Gui.Run([] { QApplication::beep(); });
            int kind = run.DialogKind;
            bool fromLink = false;
            do {
                const int next = ShowDialog(kind, run, fromLink);
                fromLink = kind == 2 && next == 3;
                kind = next;
            } while (kind != 0 && !TerminationRequested());
            if (run.Gui.GaveUp()) tellWithoutTheProgramsWindow(run, false);
        }
    }
    DeliverActionNotify(run.Events, atShowedDialog);
}

void AskReproduceSteps(TReportRunContext& run) {
    const TReporterState& state = Reporter();
    if (!run.Settings.LogFlag(lfAskReproduceSteps) || run.Run.Request.OutputMode != omWindowed ||
        !HasWidgetApplication() || state.DuplicateRun || !(state.UserChoseSend || run.Options->LogEnabled))
        return;
    std::string steps;
    run.Gui.Run([&] { steps = runReproduceRequest(*run.Options); });
    InsertReproduceText(run, steps);
}
