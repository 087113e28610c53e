#pragma once

// The reporter's process-wide state.
//   crash/dispatch/reporter_state.h: TReporterState, Reporter.

#include "crash/dispatch/handled_cache.h"
#include "crash/dispatch/raw_stack_copy.h"
#include "crash/options/module_options.h"
#include "crash/symbols/module_info.h"
#include "crash/threads/threads_list.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct TReporterState {
    // Started and not yet finalised.
    std::atomic<bool> Active{false};
    // Until main starts, units are being initialised; from the first static destructor on,
    // they are being finalised.

    pid_t MainThreadId = 0;
    std::string StartDirectory; // for a restart
    std::string ProgramFile;    // the program's own file
    TDadeviModuleOptions MainOptions;

    // Serialises ExceptionManager and the dispatcher for all threads.
    std::recursive_mutex GlobalLock;

    // The last exception raised in any thread, and the last one reported.
    std::atomic<const void*> LastExceptionObject{nullptr};
    std::atomic<std::uintptr_t> LastExceptionAddress{0};
    std::atomic<const void*> LastReportedObject{nullptr};
    std::atomic<std::uintptr_t> LastReportedAddress{0};

    // Guarded by GlobalLock: only report runs touch them.
    int ReportCount = 0;
    std::deque<std::time_t> BurstTimes;
    bool TerminationRequested = false;
    bool DuplicateRun = false;
    bool UserChoseSend = false;
    bool UserChoseScreenshot = false;
    bool UserChoseClipboard = false;
    std::string UserEmail;
    std::string ReproduceText;
    std::string CustomMessage;
    std::string LastExceptionMessage;
    std::vector<std::string> AttachedFiles;
    std::vector<std::string> WebFields;
    std::vector<std::string> CustomData;

    TRawStackCopy RawStack;
    THandledCache HandledCache;
    TDadeviThreadsList Threads;
    TDadeviModulesList Modules;

    // Set while a dialog of a report run is up: the waiting main thread keeps its windows alive.
    std::atomic<bool> DialogShowing{false};
    // A thread that faulted while a run had lent it to the program (crash/threads/thread_state.h)
    // stays in its fault handler until that run is over: the run goes on without it and leaves
    // ending the process to the fault's own run.
    std::atomic<pid_t> LostThread{0};
    // From then on no run shows a window: the interface thread is that thread.
    std::atomic<bool> WindowsLost{false};
};

// Never destroyed: threads may still raise exceptions while the process ends.
TReporterState& Reporter();
