#include "crash/run/report_run.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/dispatch/run_in_progress.h"
#include "crash/ground/optional_library.h"
#include "crash/report/general_section.h"
#include "crash/report/report_items.h"
#include "crash/report/text_table.h"
#include "crash/run/burst_rule.h"
#include "crash/run/dialog_step.h"
#include "crash/run/internal_error.h"
#include "crash/run/log_step.h"
#include "crash/run/report_inputs.h"
#include "crash/run/report_outputs.h"
#include "crash/run/report_run_context.h"
#include "crash/run/run_call_stacks.h"
#include "crash/run/run_options.h"
#include "crash/run/termination.h"
#include "crash/threads/thread_state.h"
#include "crash/trace/pause_answer_budget.h"
#include "crash/watch/run_time_limit.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace {

// Runs the steps in their order until one fails; the failing step's number is recorded
// and the later steps are passed over.
class TRunSteps {
public:
    explicit TRunSteps(std::uintptr_t exceptionAddress) : ExceptionAddress_(exceptionAddress) {}

    template <typename Step> void operator()(int number, Step&& step) {
        NoteRunProgress();
        if (FailedStep_ != 0) return;
        std::string message;
        const bool done = RunGuarded([&] {
            try {
                step();
            } catch (const std::exception& error) {
                message = error.what();
                throw;
            }
        });
        if (done) return;
        FailedStep_ = number;
        RecordInternalError(number, ExceptionAddress_, message);
    }
    bool Failed() const { return FailedStep_ != 0; }

private:
    std::uintptr_t ExceptionAddress_;
    int FailedStep_ = 0;
};

void takeSnapshot(TReportRunContext& run) {
    TReporterState& state = Reporter();
    run.ExceptionTime = std::time(nullptr);
    run.Threads = state.Threads.SnapshotWithUnknownThreads();
    run.Record.ExceptionObject = &run.Run.Exception;
    run.Record.ExceptionAddress = run.Run.Request.Address;
    run.Record.ThreadId = run.Run.ThreadId;
    run.Record.ModulesList = &state.Modules;
    run.Record.CallStack = &run.Stack;
    state.Modules.DropChanged();
    // Opened before any thread of the program is held: a thread held while it loads a library
    // would keep the loader's lock from this run.
    LoadOptionalLibrary(EOptionalLibrary::Dw);
    LoadOptionalLibrary(EOptionalLibrary::Capstone);
}

// One more report run in this process; the message as the dialog shows it, control
// characters other than CR and LF made spaces.
void countReportRun(const TReportRunContext& run) {
    TReporterState& state = Reporter();
    ++state.ReportCount;
    state.LastExceptionMessage = run.Run.Exception.Message;
    for (char& c : state.LastExceptionMessage)
        if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';
}

void addCustomInformation(TReportRunContext& run) {
    std::vector<std::string> lines;
    DeliverCustomDataRequest(run.Events, lines);
    if (const std::vector<std::string>* extra = run.Run.Request.CustomLines)
        lines.insert(lines.end(), extra->begin(), extra->end());
    if (lines.empty() || !((run.Settings.GeneralItems >> giCustomInformation) & 1u)) return;
    InsertGroupAfterGeneral(run.Record.ReportText, CustomGroup(lines, run.Settings),
                            run.Settings.Text(txCallStackTitle));
}

// Saves the report, copies it to the clipboard and sends it; unless a background thread
// took the delivery over, the screenshot file goes and the burst rule is applied here.
void saveCopyAndSend(TReportRunContext& run) {
    run.TextToSend = run.Record.ReportText;
    if (run.Options->LogEnabled) SaveReportStep(run);
    CopyReportToClipboard(run);
    if (DeliverReport(run)) return;
    DeleteScreenshotFile(run);
    ApplyBurstRule(*run.Options);
}

} // namespace

bool RunReport(TReportRun& raised) {
    TRunInProgress inProgress;
    TReportRunContext run(raised);
    TRunSteps step(raised.Request.Address);
    TReporterState& state = Reporter();

    step(1, [&] { takeSnapshot(run); });
    step(2, [&] { ChooseRunOptions(run); });
    step(3, [&] { ApplyExceptionFilter(run); });
    if (step.Failed() || run.Handler == fhNothing) return false; // 4
    if (run.Handler == fhFramework) return true;
    StartPauseAnswerBudget();
    step(5, [&] { TraceRaisingThread(run); });
    if (!raised.Request.LeakStack) {
        step(6, [&] { TraceOtherThreads(run); });
        step(7, [&] { PauseOtherThreads(run); });
    }
    step(8, [&] { RefreshModulesAndProcesses(run); });
    step(9, [&] { BuildReportText(run); });
    step(10, [&] { CheckForDuplicate(run, true); });
    step(11, [&] { BringMainWindowToFront(run); });
    bool continueRun = true;
    step(12, [&] { continueRun = DeliverExceptionNotify(run.Events, raised.Request.Handled); });
    if (continueRun) {
        step(13, [&] { TakeScreenshotStep(run); });
        step(14, [&] { NoteReportTime(state.BurstTimes, *run.Options, std::time(nullptr)); });
        step(15, [&] { addCustomInformation(run); });
        step(16, [&] { countReportRun(run); });
        step(17, [&] { ShowDialogStep(run); });
        step(18, [&] { AskReproduceSteps(run); });
        step(19, [&] { SaveScreenshotStep(run); });
        step(20, [&] { ApplyVersionRule(run); });
        step(21, [&] { saveCopyAndSend(run); });
    } else {
        run.Result = true;
    }
    step(22, [&] {
        run.PausedThreads.ResumeAll();
        run.Stack.clear();
    });
    step(23, [&] {
        if (!TerminationRequested()) RequestTermination(*run.Options, run.FilterAction);
    });
    step(24, [&] {
        if (run.Options->CallStandardHandler()) run.Result = true;
    });
    step(25, [&] {
        // A fault waiting for this run to end is reported first; its run ends the process.
        if (TerminationRequested() && state.LostThread.load() == 0)
            TerminateOrRestart(run.Options->TerminateChoice);
    });
    return step.Failed() ? false : run.Result;
}
