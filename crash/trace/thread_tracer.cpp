#include "crash/trace/thread_tracer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<bool> gPauseWithTracer{true};
// A helper that was still ending when its holder was done.
std::atomic<pid_t> gHelperToCollect{0};

void collect(pid_t helper) {
    while (waitpid(helper, nullptr, __WALL) < 0 && errno == EINTR) {
    }
}

enum TOperation : int { kStop = 1, kResume = 2 };

struct TRequest {
    int Operation;
    pid_t ThreadId;
    long LimitMs;
};

struct TAnswer {
    int Result; // a TThreadTracer::TResult
    user_regs_struct Registers;
};

// The program and its helper talk over a socket pair: a closed end fails a write rather than
// ending the writer with SIGPIPE.
bool receiveWhole(int socket, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = recv(socket, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool sendWhole(int socket, const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = send(socket, bytes, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

constexpr int kMostThreads = 64;

// The threads the helper holds. Signals a seized thread received while it was held are
// handed back to it when it is let go.
struct THeld {
    pid_t Threads[kMostThreads];
    int PendingSignal[kMostThreads];
    timespec Since[kMostThreads];
    int Count = 0;

    void Add(pid_t thread, int signal) {
        Threads[Count] = thread;
        PendingSignal[Count] = signal;
        clock_gettime(CLOCK_MONOTONIC, &Since[Count]);
        ++Count;
    }
    void LetGo(int i) {
        ptrace(PTRACE_DETACH, Threads[i], nullptr,
               reinterpret_cast<void*>(static_cast<long>(PendingSignal[i])));
        --Count;
        Threads[i] = Threads[Count];
        PendingSignal[i] = PendingSignal[Count];
        Since[i] = Since[Count];
    }
    void LetGoThread(pid_t thread) {
        for (int i = 0; i < Count; ++i)
            if (Threads[i] == thread) return LetGo(i);
    }
    // Lets go those held for the longest hold; answers how long until the next is due (-1:
    // none held).
    int LetGoExpired() {
        long next = -1;
        for (int i = 0; i < Count;) {
            const long left = kDadeviLongestHoldMs - DadeviMillisecondsSince(Since[i]);
            if (left <= 0) {
                LetGo(i);
                continue;
            }
            if (next < 0 || left < next) next = left;
            ++i;
        }
        return static_cast<int>(next);
    }
};

// Waits for the next request, letting go the threads held too long meanwhile.
bool nextRequest(int channel, THeld& held, TRequest& request) {
    pollfd ready{channel, POLLIN, 0};
    for (;;) {
        const int got = poll(&ready, 1, held.LetGoExpired());
        if (got < 0 && errno != EINTR) return false;
        if (got > 0) return receiveWhole(channel, &request, sizeof request);
    }
}

// Stops the thread: answers kStopped with its registers, kNoAnswer while it still runs with
// the stop pending after limitMs.
TThreadTracer::TResult stopThread(pid_t thread, long limitMs, THeld& held, user_regs_struct& registers) {
    if (held.Count == kMostThreads) return TThreadTracer::kRefused;
    if (ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0)
        return errno == ESRCH ? TThreadTracer::kGone : TThreadTracer::kRefused;
    int status = 0;
    bool stopped = false;
    if (ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) == 0) {
        // The wait ends with the stop, or with the alarm at the limit (EINTR).
        itimerval limit{};
        limit.it_value.tv_sec = limitMs / 1000;
        limit.it_value.tv_usec = (limitMs % 1000) * 1000 + 1;
        setitimer(ITIMER_REAL, &limit, nullptr);
        const pid_t waited = waitpid(thread, &status, __WALL);
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        stopped = waited == thread && WIFSTOPPED(status);
    }
    if (!stopped) return TThreadTracer::kNoAnswer;
    if (ptrace(PTRACE_GETREGS, thread, nullptr, &registers) != 0) {
        ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
        return TThreadTracer::kGone;
    }
    // A stop for a signal, rather than for the request, keeps the signal for the thread.
    held.Add(thread, (status >> 16) == PTRACE_EVENT_STOP ? 0 : WSTOPSIG(status));
    return TThreadTracer::kStopped;
}

void wakeUp(int) {}

// The helper's side: stop, read, let go, until the program closes its end; whatever is
// still held goes on when the helper ends.
[[noreturn]] void serve(int channel) {
    // The alarm only interrupts a wait (no SA_RESTART); the thread that forked the helper may
    // have had it blocked.
    struct sigaction alarm {};
    alarm.sa_handler = wakeUp;
    sigemptyset(&alarm.sa_mask);
    sigaction(SIGALRM, &alarm, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    THeld held;
    TRequest request;
    while (nextRequest(channel, held, request)) {
        if (request.Operation == kResume) {
            held.LetGoThread(request.ThreadId);
            const TAnswer done{TThreadTracer::kStopped, {}};
            if (!sendWhole(channel, &done, sizeof done)) break;
            continue;
        }
        TAnswer answer;
        std::memset(&answer, 0, sizeof answer);
        answer.Result = stopThread(request.ThreadId, request.LimitMs, held, answer.Registers);
        if (!sendWhole(channel, &answer, sizeof answer)) break;
        // A thread still running with the stop pending is let go only by the helper's end.
        if (answer.Result == TThreadTracer::kNoAnswer) break;
    }
    _exit(0);
}

void fillContext(const user_regs_struct& registers, ucontext_t& context) {
    std::memset(&context, 0, sizeof context);
    greg_t* g = context.uc_mcontext.gregs;
    g[REG_R8] = static_cast<greg_t>(registers.r8);
    g[REG_R9] = static_cast<greg_t>(registers.r9);
    g[REG_R10] = static_cast<greg_t>(registers.r10);
    g[REG_R11] = static_cast<greg_t>(registers.r11);
    g[REG_R12] = static_cast<greg_t>(registers.r12);
    g[REG_R13] = static_cast<greg_t>(registers.r13);
    g[REG_R14] = static_cast<greg_t>(registers.r14);
    g[REG_R15] = static_cast<greg_t>(registers.r15);
    g[REG_RDI] = static_cast<greg_t>(registers.rdi);
    g[REG_RSI] = static_cast<greg_t>(registers.rsi);
    g[REG_RBP] = static_cast<greg_t>(registers.rbp);
    g[REG_RBX] = static_cast<greg_t>(registers.rbx);
    g[REG_RDX] = static_cast<greg_t>(registers.rdx);
    g[REG_RAX] = static_cast<greg_t>(registers.rax);
    g[REG_RCX] = static_cast<greg_t>(registers.rcx);
    g[REG_RSP] = static_cast<greg_t>(registers.rsp);
    g[REG_RIP] = static_cast<greg_t>(registers.rip);
    g[REG_EFL] = static_cast<greg_t>(registers.eflags);
    // cs, gs, fs and ss, 16 bits each, as the kernel packs them into a signal's context.
    g[REG_CSGSFS] = static_cast<greg_t>((registers.cs & 0xFFFF) | (registers.gs & 0xFFFF) << 16 |
                                        (registers.fs & 0xFFFF) << 32 | (registers.ss & 0xFFFF) << 48);
}

} // namespace

long DadeviMillisecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

void SetPauseWithTracer(bool on) {
    gPauseWithTracer.store(on);
}

bool PauseWithTracer() {
    return gPauseWithTracer.load();
}

TThreadTracer::~TThreadTracer() {
    End();
}

bool TThreadTracer::start() {
    if (const pid_t earlier = gHelperToCollect.exchange(0); earlier > 0) collect(earlier);
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return false;
    const pid_t parent = getpid();
    // Without the program's fork handlers: they take locks a held thread may own.
    const pid_t helper = _Fork();
    if (helper == 0) {
        close(channel[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        serve(channel[1]);
    }
    close(channel[1]);
    if (helper < 0) {
        close(channel[0]);
        return false;
    }
    // Where the system lets only a process's ancestors trace it, this helper may.
    prctl(PR_SET_PTRACER, helper, 0, 0, 0);
    Helper_ = helper;
    Channel_ = channel[0];
    return true;
}

// Sends a request and waits for its answer, at most limitMs and five seconds (the helper's own
// waits end by limitMs; the rest is room for a machine under load, where its start, a fork,
// can take seconds); a helper that does not answer in that time is as good as gone, and is
// ended.
bool TThreadTracer::ask(const void* request, std::size_t size, long limitMs, void* answer,
                        std::size_t answerSize) {
    bool ok = sendWhole(Channel_, request, size);
    if (ok) {
        pollfd answered{Channel_, POLLIN, 0};
        int ready;
        while ((ready = poll(&answered, 1, static_cast<int>(limitMs + 5000))) < 0 && errno == EINTR) {
        }
        ok = ready > 0 && receiveWhole(Channel_, answer, answerSize);
    }
    if (!ok) {
        kill(Helper_, SIGKILL); // the kernel lets go what it held
        End();
        Broken_ = true;
    }
    return ok;
}

TThreadTracer::TResult TThreadTracer::Stop(pid_t threadId, long limitMs, ucontext_t& context) {
    if (Broken_ || !PauseWithTracer()) return kRefused;
    if (Helper_ < 0 && !start()) {
        Broken_ = true;
        return kRefused;
    }
    const TRequest request{kStop, threadId, limitMs};
    TAnswer answer;
    if (!ask(&request, sizeof request, limitMs, &answer, sizeof answer)) return kRefused;
    if (answer.Result == kStopped) fillContext(answer.Registers, context);
    if (answer.Result == kNoAnswer) End();         // the helper ended itself to let the thread go
    if (answer.Result == kRefused) Broken_ = true; // the next thread would be refused too
    return static_cast<TResult>(answer.Result);
}

void TThreadTracer::Resume(pid_t threadId) {
    if (Helper_ < 0) return;
    const TRequest request{kResume, threadId, 0};
    TAnswer done;
    ask(&request, sizeof request, 0, &done, sizeof done);
}

void TThreadTracer::End() {
    if (Helper_ < 0) return;
    // The helper reads the end of its requests, lets every thread still held go, and ends;
    // its end is not waited for (a big program's copy takes milliseconds to tear down): it is
    // collected then, or at the next helper's start.
    close(Channel_);
    if (waitpid(Helper_, nullptr, __WALL | WNOHANG) == 0) {
        const pid_t earlier = gHelperToCollect.exchange(Helper_);
        if (earlier > 0) collect(earlier);
    }
    prctl(PR_SET_PTRACER, 0, 0, 0, 0);
    Helper_ = -1;
    Channel_ = -1;
}
