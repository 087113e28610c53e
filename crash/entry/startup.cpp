#include "crash/entry/startup.h"

#include "crash/dispatch/failure_codes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/ground/untracked_allocations.h"
#include "crash/log/unresolved_reports.h"
#include "crash/options/options_section.h"
#include "crash/run/log_step.h"
#include "crash/run/report_outputs.h"
#include "crash/run/report_run.h"
#include "crash/run/run_options.h"
#include "crash/signals/signal_hooks.h"
#include "crash/signals/terminate_hook.h"
#include "crash/threads/real_functions.h"
#include "crash/threads/thread_state.h"
#include "crash/watch/freeze_watch.h"
#include "crash/watch/run_time_limit.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs one start-up step; a failure names the step.
template <typename Step> void startupStep(const char* routine, Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        throw std::runtime_error(CriticalErrorMessage(routine, error.what()));
    } catch (...) {
        throw std::runtime_error(CriticalErrorMessage(routine, ""));
    }
}

std::string readLink(const char* path) {
    char buffer[4096];
    const ssize_t length = readlink(path, buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

void onExit() {
    FinaliseReporter();
}

// The lower floors call up into the run through these pointers: all of them are set here,
// so that nothing below the start-up names what stands above it.
void wireReporter() {
    ReportRunFunction = RunReport;
    AfterEventCheck = RecheckDuplicateAfterEvent;
    BeforeProgramHalts = WaitForBackgroundDeliveries;
}

} // namespace

void StartReporter() {
    TReporterState& state = Reporter();
    if (state.Active.load()) return;
    wireReporter();
    try {
        startupStep("InternalErrorHandler", [] {
            // Internal failures are swallowed where they happen (RunGuarded); the handler of
            // last resort is the diagnostic output.
        });
        startupStep("StartDirectory", [&] {
            state.StartDirectory = readLink("/proc/self/cwd");
            state.ProgramFile = readLink("/proc/self/exe");
        });
        startupStep("Options", [&] {
            std::vector<std::string> problems;
            state.MainOptions = LoadModuleOptions(state.ProgramFile, &problems);
            for (const std::string& problem : problems)
                std::fprintf(stderr, "dadevi: stored option ignored: %s\n", problem.c_str());
        });
        startupStep("RawStackCopy", [&] {
            state.RawStack.Allocate();
            state.HandledCache.Clear();
        });
        startupStep("Lists", [&] {
            state.Modules.Clear();
            state.AttachedFiles.clear();
            state.WebFields.clear();
            state.CustomData.clear();
            state.BurstTimes.clear();
        });
        startupStep("MainThread", [&] {
            TThreadState& me = ThisThread();
            state.MainThreadId = me.Id;
            TDadeviThreadInfo main;
            main.ThreadId = me.Id;
            main.Handle = pthread_self();
            main.MainThread = true;
            main.Priority = getpriority(PRIO_PROCESS, static_cast<id_t>(me.Id));
            std::uintptr_t low = 0;
            CurrentStackBounds(low, main.StackBase);
            state.Threads.AddRunning(main);
        });
        if (!state.MainOptions.ReporterActive) return;
        startupStep("Hooks", [&] {
            InstallTerminateHook();
            InstallAlternateStack();
            InstallSignalHooks();
            RealPthreadCreate(); // resolved now, not first inside a signal handler
            std::atexit(onExit); // the first registered: runs after every other finalisation
        });
        state.Active.store(true);
        startupStep("RunTimeLimit", [] { StartRunTimeLimit(); });
        if (state.MainOptions.FreezeWatchEnabled) startupStep("FreezeWatch", [] { StartFreezeThread(); });
        startupStep("UnresolvedReports", [&] {
            const TDadeviModuleOptions& options = state.MainOptions;
            if (options.LogEnabled)
                CompleteUnresolvedReports(RunLogFileName(options), ReportSettingsOf(options, false),
                                          state.Modules);
        });
    } catch (const std::exception& error) {
        state.Active.store(false);
        std::fprintf(stderr, "%s\n", error.what());
    }
}

void FinaliseReporter() {
    TReporterState& state = Reporter();
    if (!state.Active.exchange(false)) return;
    StopFreezeThread();
    // The lists go; the raw stack copy stays, since threads still running may yet raise.
    state.Modules.Clear();
    state.HandledCache.Clear();
    // What the runs left behind goes too, so that the leak catcher does not count it; the
    // empty containers that replace it are allocated untracked.
    TUntrackedAllocations untracked;
    for (std::string* text :
         {&state.UserEmail, &state.ReproduceText, &state.CustomMessage, &state.LastExceptionMessage})
        std::string().swap(*text);
    for (std::vector<std::string>* list : {&state.AttachedFiles, &state.WebFields, &state.CustomData})
        std::vector<std::string>().swap(*list);
    std::deque<std::time_t>().swap(state.BurstTimes);
}
