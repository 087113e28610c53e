#include "crash/watch/run_time_limit.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/dispatch/run_settings.h"
#include "crash/ground/untracked_allocations.h"
#include "crash/threads/real_functions.h"
#include "crash/threads/thread_state.h"
#include "crash/watch/emergency_report.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::int64_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

struct TRunTimeLimit {
    std::atomic<int> Armed{0}; // the futex word
    std::atomic<pid_t> Owner{0};
    std::atomic<std::int64_t> LastProgressMs{0};
    std::atomic<std::int64_t> AllowedUntilMs{0}; // a delivery's deadline
    std::atomic<bool> Started{false};            // the watcher was created (it may not run yet)
    std::atomic<pid_t> WatcherId{0};
    std::int64_t LimitMs = kDadeviRunTimeLimitSeconds * 1000;
    TEmergencyFault Fault;
};

TRunTimeLimit gLimit;

void futexWait(std::atomic<int>& word, int expected, long milliseconds) {
    timespec timeout{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

void futexWake(std::atomic<int>& word) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void* watcherMain(void*) {
    TThreadState& me = ThisThread();
    me.Excluded = true;
    gLimit.WatcherId.store(me.Id);
    // Here rather than in the program's start-up: the short report's buffers are large. They
    // live as long as the process, so the leak catcher leaves them out.
    {
        TUntrackedAllocations lasting;
        const TDadeviModuleOptions& options = Reporter().MainOptions;
        PrepareEmergencyReport(options.LogEnabled ? RunLogFileName(options) : std::string(),
                               ReportSettingsOf(options, false), Reporter().ProgramFile);
    }
    for (;;) {
        // 0: idle; 2: a fault's details are being filled in; 1: a run is watched.
        if (const int armed = gLimit.Armed.load(); armed != 1) {
            futexWait(gLimit.Armed, armed, armed == 0 ? 60'000 : 1);
            continue;
        }
        futexWait(gLimit.Armed, 1, 100);
        if (gLimit.Armed.load() != 1) continue;
        // A dialog waits for a person, a delivery for a server before its own deadline, not
        // for a lock: that time does not count.
        if (Reporter().DialogShowing.load() || nowMs() < gLimit.AllowedUntilMs.load()) NoteRunProgress();
        if (nowMs() - gLimit.LastProgressMs.load() < gLimit.LimitMs) continue;
        WriteEmergencyReport(gLimit.Fault);
        _exit(1);
    }
    return nullptr;
}

} // namespace

void StartRunTimeLimit() {
    if (const char* limit = std::getenv("DADEVI_RUN_TIME_LIMIT_MS")) {
        const long value = std::strtol(limit, nullptr, 10);
        if (value > 0) gLimit.LimitMs = value;
    }
    // The watcher takes no signal of the program's: a fault it handles ends the process.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t watcher;
    gLimit.Started.store(RealPthreadCreate()(&watcher, &attributes, watcherMain, nullptr) == 0);
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ArmRunTimeLimit(const char* className, const char* message, std::uintptr_t address,
                     std::uintptr_t stackPointer) {
    if (!gLimit.Started.load()) return;
    int idle = 0;
    if (!gLimit.Armed.compare_exchange_strong(idle, 2)) return; // 2: being filled in
    TEmergencyFault& fault = gLimit.Fault;
    CopyText(fault.ClassName, sizeof fault.ClassName, className);
    CopyText(fault.Message, sizeof fault.Message, message);
    fault.Address = address;
    fault.StackPointer = stackPointer;
    fault.ThreadId = ThisThread().Id;
    gLimit.Owner.store(fault.ThreadId);
    NoteRunProgress();
    gLimit.Armed.store(1);
    futexWake(gLimit.Armed);
}

void DisarmRunTimeLimit() {
    if (gLimit.Armed.load() != 1 || gLimit.Owner.load() != ThisThread().Id) return;
    gLimit.Owner.store(0);
    gLimit.Armed.store(0);
    futexWake(gLimit.Armed);
}

void NoteRunProgress() {
    gLimit.LastProgressMs.store(nowMs());
}

void AllowRunUntil(std::chrono::steady_clock::time_point deadline) {
    // The steady clock is CLOCK_MONOTONIC, the watcher's clock.
    gLimit.AllowedUntilMs.store(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline.time_since_epoch()).count());
    NoteRunProgress();
}

pid_t RunTimeLimitThreadId() {
    return gLimit.WatcherId.load();
}
