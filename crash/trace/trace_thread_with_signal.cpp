#include "crash/trace/pause_answer_budget.h"
#include "crash/trace/trace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <linux/futex.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One pause at a time: the tracer fills the request, the paused thread's handler saves its
// registers and sleeps on a futex until released. Only atomics and raw system calls are
// used on either side while the thread is paused.
enum TPauseState : int {
    kIdle,
    kRequested, // signal sent, handler not yet run
    kSaving,    // handler claimed the request
    kPaused,    // registers saved, waiting for release
    kReleased,  // tracer is done with the stack
    kCancelled, // tracer gave up waiting
};

struct TPauseRequest {
    std::atomic<int> State{kIdle};
    std::atomic<pid_t> Target{0};
    std::atomic<int> Sequence{0};
    std::atomic<std::uintptr_t> StackPointer{0};
    std::atomic<std::uintptr_t> Instruction{0};
};

TPauseRequest gPause;
std::mutex gTracerLock; // one tracer at a time; never taken by a paused thread
std::once_flag gInstalled;
bool gInstalledOk = false;

static_assert(sizeof(std::atomic<int>) == sizeof(int), "futex words are plain ints");

int* FutexWord() {
    return reinterpret_cast<int*>(&gPause.State);
}

void FutexWake() {
    syscall(SYS_futex, FutexWord(), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

// Waits while State is still 'value', at most 'timeout' (null: no limit).
void FutexWait(int value, const timespec* timeout) {
    syscall(SYS_futex, FutexWord(), FUTEX_WAIT_PRIVATE, value, timeout, nullptr, 0);
}

void PauseHandler(int, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    int expected = kRequested;
    if (info->si_code == SI_QUEUE && info->si_value.sival_int == gPause.Sequence.load() &&
        gPause.Target.load() == self && gPause.State.compare_exchange_strong(expected, kSaving)) {
        const auto* registers = static_cast<const ucontext_t*>(context);
        gPause.StackPointer.store(static_cast<std::uintptr_t>(registers->uc_mcontext.gregs[REG_RSP]));
        gPause.Instruction.store(static_cast<std::uintptr_t>(registers->uc_mcontext.gregs[REG_RIP]));
        gPause.State.store(kPaused);
        FutexWake();
        int state;
        while ((state = gPause.State.load()) == kPaused)
            FutexWait(kPaused, nullptr);
        gPause.State.store(kIdle);
        FutexWake();
    }
    errno = savedErrno;
}

// Sends the pause signal to one thread with the request's sequence number, so that a late
// signal of an earlier, abandoned request is told apart.
bool SendPause(pid_t tid, int sequence) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = DadeviPauseSignal();
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_int = sequence;
    return syscall(SYS_rt_tgsigqueueinfo, getpid(), tid, info.si_signo, &info) == 0;
}

timespec Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long MillisecondsSince(const timespec& start) {
    const timespec now = Now();
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Waits until the state leaves 'from', at most 'limitMs'; answers the state then.
int WaitWhile(int from, long limitMs) {
    const timespec start = Now();
    int state;
    while ((state = gPause.State.load()) == from) {
        const long left = limitMs - MillisecondsSince(start);
        if (left <= 0) break;
        const timespec step{0, (left < 10 ? left : 10) * 1000000L};
        FutexWait(from, &step);
    }
    return state;
}

// Pauses tid, captures its stack into the prepared trace and resumes it.
bool CapturePausedThread(pid_t tid, std::uintptr_t stackEnd, bool withInstructionAddress,
                         TDadeviRawTrace& trace) {
    std::lock_guard<std::mutex> guard(gTracerLock);
    const int sequence = gPause.Sequence.load() + 1;
    gPause.Sequence.store(sequence);
    gPause.Target.store(tid);
    gPause.State.store(kRequested);
    if (!SendPause(tid, sequence)) {
        gPause.State.store(kIdle);
        return false;
    }
    const long limitMs = PauseAnswerLimitMs(tid);
    int state = WaitWhile(kRequested, limitMs);
    if (state == kRequested) {
        int expected = kRequested;
        if (gPause.State.compare_exchange_strong(expected, kCancelled)) {
            gPause.Target.store(0);
            gPause.State.store(kIdle);
            NotePauseUnanswered(tid, limitMs);
            return false; // the thread blocks the signal or is stuck in the kernel
        }
    }
    // Once claimed, the handler only stores two registers before it pauses; its release
    // below only needs the processor back. Both waits are long so that a slow machine
    // never leaves a paused thread behind or a handler touching the next request.
    state = WaitWhile(kSaving, 10000);
    if (state != kPaused) return false;
    // The thread is paused: from here to the release only the signal-safe capture runs.
    CaptureRawTrace(trace, withInstructionAddress ? gPause.Instruction.load() : 0, gPause.StackPointer.load(),
                    stackEnd, tid);
    gPause.State.store(kReleased);
    FutexWake();
    WaitWhile(kReleased, 10000);
    gPause.Target.store(0);
    return true;
}

} // namespace

int DadeviPauseSignal() {
    return SIGRTMIN + 5;
}

bool InstallThreadPauseSignal() {
    std::call_once(gInstalled, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = PauseHandler;
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        sigfillset(&action.sa_mask);
        gInstalledOk = sigaction(DadeviPauseSignal(), &action, nullptr) == 0;
    });
    return gInstalledOk;
}

bool TraceOtherThread(TDadeviModulesList& modules, pid_t tid, std::uintptr_t stackEnd,
                      const TDadeviTraceFilter& filter, TDadeviStackList& list, bool withInstructionAddress) {
    if (tid == gettid()) {
        TraceCurrentThread(modules, 0, filter, list);
        return true;
    }
    if (!InstallThreadPauseSignal()) return false;
    auto trace = std::make_unique<TDadeviRawTrace>(); // allocated before the pause
    if (!CapturePausedThread(tid, stackEnd, withInstructionAddress, *trace)) return false;
    AppendRawTrace(modules, *trace, filter, list);
    return true;
}

void TraceAllThreads(TDadeviModulesList& modules, const std::vector<pid_t>& excluded,
                     const TDadeviTraceFilter& filter, TDadeviStackList& list) {
    std::vector<pid_t> threads;
    if (DIR* folder = opendir("/proc/self/task")) {
        while (dirent* item = readdir(folder)) {
            const pid_t tid = static_cast<pid_t>(std::atoi(item->d_name));
            if (tid > 0) threads.push_back(tid);
        }
        closedir(folder);
    }
    for (pid_t tid : threads) {
        bool skip = false;
        for (pid_t other : excluded)
            skip = skip || other == tid;
        if (!skip) TraceOtherThread(modules, tid, 0, filter, list);
    }
}
