#pragma once

// The dispatcher: decides whether an exception handed over is reported, and runs its report
// in a report thread while the raising thread waits.
//   crash/dispatch/dispatcher.h: TDispatchRequest, TReportRun, DispatchException,
//   ReportRunFunction, kSafeCallPrefix, TReportLock, TakeReportLock.

#include "crash/dispatch/events.h"
#include "crash/dispatch/exception_object.h"
#include "crash/ground/held_locks.h"
#include "crash/symbols/stack_entry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <typeinfo>
#include <ucontext.h>
#include <vector>

class TDadeviRawTrace;

// A message that begins so was reported once already by a module that converts exceptions
// for its callers; it is reported again only with KeepSafeCallPrefixed.
inline constexpr const char* kSafeCallPrefix = "[SafeCall Exception]: ";

enum TDadeviOutputMode { omConsole = 0, omWindowed = 1, omWeb = 2 };

struct TDispatchRequest {
    const std::type_info* Type = nullptr;
    void* Object = nullptr;
    std::uintptr_t Address = 0;
    bool Handled = false;
    int OutputMode = omWindowed;
    std::uintptr_t CallerModule = 0; // module handle given to ExceptionManager, 0 none
    // Where the raising thread's call stack is read: the saved registers of a fault, else the
    // live stack from StackPointer, else the raw stack copy when it belongs to this exception.
    const ucontext_t* Context = nullptr;
    std::uintptr_t StackPointer = 0;
    bool FromRawCopy = false;
    // A call stack captured before the dispatch and the thread the exception counts as
    // raised by (the freeze watchdog's report of the main thread); null and 0 otherwise.
    const TDadeviRawTrace* Trace = nullptr;
    pid_t ThreadId = 0;
    // The memory-leak report at the end of the process: its call stack is the leaks' (already
    // resolved), no other thread is traced or held, and no event is raised.
    const TDadeviStackList* LeakStack = nullptr;
    // name=value lines added to the report's custom information (the leak report's totals).
    const std::vector<std::string>* CustomLines = nullptr;
};

// One report run as the dispatcher hands it over.
struct TReportRun {
    TDispatchRequest Request;
    TDadeviExceptionObject Exception;
    pid_t ThreadId = 0; // the raising thread
    bool MainThread = false;
    std::uintptr_t StackEnd = 0; // the raising thread's stack base
    // Runs a handler in the raising thread: through the event slot when the run takes place
    // in the report thread.
    TRunInRaisingThread RunInRaisingThread;
};

// The report run (RunReport of crash/run/report_run.h), set by the start-up
// (crash/entry/startup.cpp).
using TReportRunFunction = bool (*)(TReportRun&);
extern TReportRunFunction ReportRunFunction;

// True when the framework's own handling shall still run.
bool DispatchException(TDispatchRequest& request);

// The lock that serialises report runs (TReporterState::GlobalLock). A thread that a run has
// lent to the program (crash/threads/thread_state.h) must not wait for it, since the run
// waits for that thread: it takes the lock only when it is free, and false tells it did not.
using TReportLock = std::optional<TRecoverableLock<std::recursive_mutex>>;
bool TakeReportLock(TReportLock& lock);
