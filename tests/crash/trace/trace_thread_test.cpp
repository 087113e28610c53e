// Tracing the calling thread, a thread paused while it blocks, and a thread caught in a
// signal handler on its alternate stack.
#include "crash/trace/thread_pause.h"
#include "crash/trace/thread_tracer.h"
#include "crash/trace/trace.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

TDadeviModulesList& Modules() {
    static TDadeviModulesList modules;
    return modules;
}

const TDadeviStackEntry* FindProcedure(const TDadeviStackList& list, const std::string& procedure,
                                       pid_t tid) {
    for (const TDadeviStackEntry& entry : list)
        if (entry.Kind >= ekProcedure && entry.Procedure == procedure && entry.ThreadId == tid) return &entry;
    return nullptr;
}

__attribute__((noipa)) void TraceFromHere(TDadeviStackList& list) {
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    TraceCurrentThread(Modules(), 0, filter, list);
    volatile int after = 0;
    (void)after;
}

TEST(TraceThread, TracesTheCallingThread) {
    TDadeviStackList list;
    TraceFromHere(list);
    const TDadeviStackEntry* entry = FindProcedure(list, "TraceFromHere", gettid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Unit, "trace_thread_test.cpp");
    EXPECT_EQ(entry->Kind, ekLine);
    EXPECT_TRUE(entry->RaisingThread);
    EXPECT_NE(FindProcedure(list, "TestBody", gettid()), nullptr);
}

// A thread that blocks in read() until its pipe is written to.
class TBlockedThread {
public:
    TBlockedThread(bool blockPauseSignal = false) {
        EXPECT_EQ(pipe(Pipe_), 0);
        Thread_ = std::thread([this, blockPauseSignal] {
            if (blockPauseSignal) {
                sigset_t set;
                sigemptyset(&set);
                sigaddset(&set, DadeviHoldSignal());
                pthread_sigmask(SIG_BLOCK, &set, nullptr);
            }
            Tid = gettid();
            Result = BlockedReader(Pipe_[0]);
        });
        while (Tid.load() == 0)
            std::this_thread::yield();
    }
    ~TBlockedThread() {
        Release();
        close(Pipe_[0]);
        close(Pipe_[1]);
    }
    void Release() {
        if (!Thread_.joinable()) return;
        Wake();
        Thread_.join();
    }
    void Wake() {
        if (Woken_) return;
        EXPECT_EQ(write(Pipe_[1], "x", 1), 1);
        Woken_ = true;
    }

    __attribute__((noipa)) static int BlockedReader(int fd) {
        char byte = 0;
        const ssize_t count = read(fd, &byte, 1);
        return count == 1 ? byte : -1;
    }

    std::atomic<pid_t> Tid{0};
    std::atomic<int> Result{0};

private:
    int Pipe_[2] = {-1, -1};
    bool Woken_ = false;
    std::thread Thread_;
};

TEST(TraceThread, TracesABlockedThreadAndLetsItGoOn) {
    TBlockedThread blocked;
    TDadeviStackList list;
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    // The thread may not have reached read() yet; its stack holds BlockedReader's call either way.
    ASSERT_TRUE(TraceOtherThread(Modules(), blocked.Tid, 0, filter, list));
    const TDadeviStackEntry* entry = FindProcedure(list, "BlockedReader", blocked.Tid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ClassName, "TBlockedThread");
    EXPECT_EQ(entry->Unit, "trace_thread_test.cpp");
    EXPECT_TRUE(entry->RaisingThread);
    blocked.Release();
    EXPECT_EQ(blocked.Result, 'x'); // the interrupted read went on
}

std::atomic<bool> stopClock{false};

__attribute__((noipa)) long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_nsec;
}

// Reads the clock until told to stop: most of its time is spent in the vDSO.
__attribute__((noipa)) void ReadTheClockInALoop() {
    while (!stopClock.load(std::memory_order_relaxed))
        NowNs();
}

TEST(TraceThread, StartsAtTheThreadsOwnInstructionAndNamesTheVdsosFunctions) {
    stopClock = false;
    std::atomic<pid_t> tid{0};
    std::thread reader([&] {
        tid = gettid();
        ReadTheClockInALoop();
    });
    while (tid.load() == 0)
        std::this_thread::yield();
    int inVdso = 0;
    for (int attempt = 0; attempt < 200 && inVdso == 0; ++attempt) {
        TDadeviStackList list;
        ASSERT_TRUE(TraceOtherThread(Modules(), tid, 0, {}, list, true));
        ASSERT_FALSE(list.empty());
        const TDadeviStackEntry& top = list.front();
        EXPECT_TRUE(top.FirstEntry);
        // Wherever it was stopped, its own instruction is named, and the loop is just below.
        EXPECT_GE(top.Kind, ekProcedure) << std::hex << top.Address;
        const bool loopFound = FindProcedure(list, "ReadTheClockInALoop", tid) != nullptr ||
                               FindProcedure(list, "NowNs", tid) != nullptr;
        EXPECT_TRUE(loopFound);
        if (top.Module && top.Module->ModuleType == mtVirtual) {
            ++inVdso;
            EXPECT_GT(top.Module->FileSize, 0u);
            EXPECT_NE(top.Procedure.find("clock_gettime"), std::string::npos) << top.Procedure;
            EXPECT_NE(FindProcedure(list, "NowNs", tid), nullptr) << "the caller of the vDSO's function";
        }
    }
    stopClock = true;
    reader.join();
    EXPECT_GT(inVdso, 0) << "never stopped inside the vDSO";
}

TEST(TraceThread, TracesEveryThreadButTheExcluded) {
    TBlockedThread first, second, excluded;
    TDadeviStackList list;
    TraceAllThreads(Modules(), {excluded.Tid}, {}, list);
    EXPECT_NE(FindProcedure(list, "BlockedReader", first.Tid), nullptr);
    EXPECT_NE(FindProcedure(list, "BlockedReader", second.Tid), nullptr);
    EXPECT_NE(FindProcedure(list, "TestBody", gettid()), nullptr);
    for (const TDadeviStackEntry& entry : list)
        EXPECT_NE(entry.ThreadId, excluded.Tid);
}

// Where ptrace is refused, threads are paused by signal; one that blocks it is given up.
TEST(TraceThread, GivesUpOnAThreadThatBlocksThePauseSignal) {
    SetPauseWithTracer(false);
    TBlockedThread deaf(true);
    TDadeviStackList list;
    EXPECT_FALSE(TraceOtherThread(Modules(), deaf.Tid, 0, {}, list));
    EXPECT_TRUE(list.empty());
    deaf.Release();
    EXPECT_EQ(deaf.Result, 'x');
    // The pause mechanism is free again.
    TBlockedThread other;
    EXPECT_TRUE(TraceOtherThread(Modules(), other.Tid, 0, {}, list));
    SetPauseWithTracer(true);
}

// Whether this system lets the ptrace helper hold a thread; where it does not, threads are
// held by signal, and what only ptrace can do is not asked for.
bool SystemAllowsTheTracer() {
    TBlockedThread blocked;
    TThreadTracer tracer;
    ucontext_t context;
    const TThreadTracer::TResult result = tracer.Stop(blocked.Tid, 1000, context);
    if (result == TThreadTracer::kStopped) tracer.Resume(blocked.Tid);
    return result == TThreadTracer::kStopped;
}

TEST(TraceThread, TracesAThreadThatBlocksThePauseSignal) {
    if (!SystemAllowsTheTracer()) GTEST_SKIP() << "this system refuses ptrace to the helper";
    TBlockedThread deaf(true);
    TDadeviStackList list;
    ASSERT_TRUE(TraceOtherThread(Modules(), deaf.Tid, 0, {}, list));
    EXPECT_NE(FindProcedure(list, "BlockedReader", deaf.Tid), nullptr);
    deaf.Release();
    EXPECT_EQ(deaf.Result, 'x');
}

// A held thread may own a lock its holder comes to need: it is let go after the longest hold,
// whichever way it was paused.
TEST(TraceThread, AHeldThreadIsLetGoAfterTheLongestHold) {
    for (const bool withTracer : {true, false}) {
        SCOPED_TRACE(withTracer ? "ptrace" : "signal");
        SetPauseWithTracer(withTracer);
        TBlockedThread blocked;
        TPausedThreads paused;
        ASSERT_TRUE(paused.Pause(blocked.Tid));
        std::this_thread::sleep_for(std::chrono::milliseconds(kDadeviLongestHoldMs + 300));
        blocked.Wake();
        for (int step = 0; step < 200 && blocked.Result == 0; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(blocked.Result, 'x') << "still held";
        paused.ResumeAll();
    }
    SetPauseWithTracer(true);
}

__attribute__((noipa)) bool WaitInSleep() {
    return sleep(2) == 0; // the seconds left when cut short
}

__attribute__((noipa)) bool WaitInPoll() {
    return poll(nullptr, 0, 2000) == 0; // -1 with EINTR when cut short
}

__attribute__((noipa)) bool WaitInNanosleep() {
    const timespec twoSeconds{2, 0};
    return nanosleep(&twoSeconds, nullptr) == 0;
}

// Traced again and again while they wait, threads wait as long as they asked.
TEST(TraceThread, LeavesTheWaitsOfTracedThreadsWhole) {
    if (!SystemAllowsTheTracer()) GTEST_SKIP() << "this system refuses ptrace to the helper";
    struct Case {
        const char* Procedure;
        bool (*Wait)();
    };
    const Case cases[] = {
        {"WaitInSleep", WaitInSleep}, {"WaitInPoll", WaitInPoll}, {"WaitInNanosleep", WaitInNanosleep}};
    struct Waiter {
        std::atomic<pid_t> Tid{0};
        std::atomic<bool> Whole{false};
        std::thread Thread;
    };
    Waiter waiters[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        waiters[i].Thread = std::thread([&waiter = waiters[i], wait = cases[i].Wait] {
            waiter.Tid = gettid();
            waiter.Whole = wait();
        });
    for (Waiter& waiter : waiters)
        while (waiter.Tid.load() == 0)
            std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // into their waits
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].Procedure);
            TDadeviStackList list;
            // A wait cut short ends its thread: it is gone by the next round.
            EXPECT_TRUE(TraceOtherThread(Modules(), waiters[i].Tid, 0, {}, list, true));
            EXPECT_NE(FindProcedure(list, cases[i].Procedure, waiters[i].Tid), nullptr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        waiters[i].Thread.join();
        EXPECT_TRUE(waiters[i].Whole) << cases[i].Procedure << " was cut short";
    }
}

TEST(TraceThread, FailsForAThreadThatIsGone) {
    pid_t tid = 0;
    std::thread([&] { tid = gettid(); }).join();
    TDadeviStackList list;
    EXPECT_FALSE(TraceOtherThread(Modules(), tid, 0, {}, list));
}

// A trace captured inside a signal handler on the alternate stack, resolved afterwards.
TDadeviRawTrace* gSignalTrace = nullptr;

void CaptureInHandler(int, siginfo_t*, void* context) {
    CaptureRawTraceFromContext(*gSignalTrace, *static_cast<ucontext_t*>(context), true, 0, gettid());
}

__attribute__((noipa)) void RaiseHere() {
    raise(SIGUSR2);
    volatile int after = 0;
    (void)after;
}

TEST(TraceThread, CapturesFromASignalContextOnTheAlternateStack) {
    auto trace = std::make_unique<TDadeviRawTrace>();
    gSignalTrace = trace.get();
    std::vector<char> alternate(64 * 1024);
    stack_t stack{alternate.data(), 0, alternate.size()}, previousStack;
    ASSERT_EQ(sigaltstack(&stack, &previousStack), 0);
    struct sigaction action = {}, previous;
    action.sa_sigaction = CaptureInHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    RaiseHere();
    sigaction(SIGUSR2, &previous, nullptr);
    sigaltstack(&previousStack, nullptr);

    TDadeviStackList list;
    AppendRawTrace(Modules(), *trace, {}, list);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0].FirstEntry); // where the signal came in
    EXPECT_NE(FindProcedure(list, "RaiseHere", gettid()), nullptr);
}

} // namespace
