#include "crash/dispatch/dispatcher.h"

#include "crash/dispatch/exception_classes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/ground/untracked_allocations.h"
#include "crash/threads/main_thread_pump.h"
#include "crash/threads/real_functions.h"
#include "crash/threads/thread_state.h"

#include <climits>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

TReportRunFunction ReportRunFunction = nullptr;

namespace {

// The report thread: runs the report while the raising thread waits, and hands it the
// event handlers through the event slot. Each change of the slot or of Done counts up
// Changes and wakes the other thread at once; a wait also ends after a step of 10 ms, for
// the window messages and for a raising thread lost meanwhile.
struct TExceptionThread {
    TReportRun* Run = nullptr;
    std::atomic<const std::function<void()>*> EventSlot{nullptr};
    std::atomic<bool> Done{false};
    std::atomic<int> Changes{0};
    bool Result = false;
};

// A futex, not a condition variable: the raising thread may be inside a signal handler.
void waitForChange(std::atomic<int>& changes, int seen) {
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    timespec step{0, 10'000'000};
    syscall(SYS_futex, reinterpret_cast<int*>(&changes), FUTEX_WAIT_PRIVATE, seen, &step, nullptr, 0);
}

void announceChange(std::atomic<int>& changes) {
    changes.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<int*>(&changes), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void runEventSlot(TExceptionThread& start) {
    if (const std::function<void()>* handler = start.EventSlot.load()) {
        (*handler)();
        start.EventSlot.store(nullptr);
        announceChange(start.Changes);
    }
}

void* reportThreadMain(void* argument) {
    auto& start = *static_cast<TExceptionThread*>(argument);
    TThreadState& me = ThisThread();
    me.Excluded = true;
    // What a run allocates is the reporter's, not the program's: the leak catcher leaves it out.
    const TUntrackedAllocations reporters;
    // The raising thread waits for this one: let it run first (ignored without the right).
    setpriority(PRIO_PROCESS, static_cast<id_t>(me.Id), -20);
    bool result = false;
    RunGuarded([&] { result = ReportRunFunction(*start.Run); });
    start.Result = result;
    start.Done.store(true);
    // The raising thread joins this one before `start` goes.
    announceChange(start.Changes);
    return nullptr;
}

} // namespace

bool TakeReportLock(TReportLock& lock) {
    std::recursive_mutex& global = Reporter().GlobalLock;
    if (ThisThread().LentToProgram == 0) {
        lock.emplace(global);
        return true;
    }
    if (lock.emplace(global, std::try_to_lock).Owns()) return true;
    lock.reset();
    return false;
}

bool DispatchException(TDispatchRequest& request) {
    TReporterState& state = Reporter();
    if (!state.Active.load()) return true;
    TThreadState& me = ThisThread();
    me.DispatchedObject = request.Object;
    me.DispatchedAddress = request.Address;
    TDadeviExceptionObject exception = DescribeException(request.Type, request.Object);
    if (exception.As<EAbort>()) return true;

    // An exception of the program while a run has lent this thread to it is not reported:
    // the framework's own handling shows it.
    TReportLock lock;
    if (!TakeReportLock(lock)) return true;
    if (me.InReportRun) return me.LentToProgram > 0;
    if (exception.Message.starts_with(kSafeCallPrefix) && !state.MainOptions.KeepSafeCallPrefixed())
        return false;
    if (!state.MainOptions.ReporterActive) return true;

    me.InReportRun = true;
    const TUntrackedAllocations reporters;
    state.LastReportedObject.store(request.Object);
    state.LastReportedAddress.store(request.Address);

    TReportRun run;
    run.Request = request;
    run.Exception = std::move(exception);
    run.ThreadId = request.ThreadId != 0 ? request.ThreadId : me.Id;
    run.MainThread = run.ThreadId == state.MainThreadId;
    std::uintptr_t low = 0;
    CurrentStackBounds(low, run.StackEnd);
    // Without registers or a stack pointer of the raise, the stack is traced from here (also
    // the fallback when the raw stack copy belongs to another exception by now).
    if (!run.Request.Context && run.Request.StackPointer == 0)
        run.Request.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));

    TExceptionThread start;
    start.Run = &run;
    const pid_t raisingThread = me.Id;
    // Once the raising thread is lost (it faulted while lent to the program), the handlers
    // run where they are called, and the one it had taken up is given up.
    run.RunInRaisingThread = [&start, raisingThread](const std::function<void()>& handler) {
        const std::atomic<pid_t>& lost = Reporter().LostThread;
        if (ThisThread().Id == raisingThread || lost.load() == raisingThread) {
            handler();
            return;
        }
        start.EventSlot.store(&handler);
        announceChange(start.Changes);
        for (;;) {
            const int seen = start.Changes.load();
            if (!start.EventSlot.load() || lost.load() == raisingThread) break;
            waitForChange(start.Changes, seen);
        }
    };

    pthread_t reportThread;
    bool result = false;
    if (RealPthreadCreate()(&reportThread, nullptr, reportThreadMain, &start) == 0) {
        for (;;) {
            const int seen = start.Changes.load();
            if (start.Done.load()) break;
            runEventSlot(start);
            if (run.MainThread && state.DialogShowing.load()) PumpWindowMessages();
            waitForChange(start.Changes, seen);
        }
        runEventSlot(start);
        pthread_join(reportThread, nullptr);
        result = start.Result;
    } else {
        // No thread to be had: the run takes place here.
        RunGuarded([&] { result = ReportRunFunction(run); });
    }
    me.InReportRun = false;
    if (ExternalSignalWaiting.load(std::memory_order_relaxed)) TakeUpExternalSignal();
    return result;
}
