#pragma once

// What the reporter keeps per thread. Plain data in initial-exec thread-local storage, so
// that a signal handler may use it and no thread pays for constructing it.
//   crash/threads/thread_state.h: TThreadState, ThisThread, RunGuarded, TLentToProgram.

#include "crash/ground/held_locks.h"

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <sys/types.h>
#include <typeinfo>

struct TThreadState {
    // Inside the raise-time check; a second raise inside it is ignored.
    std::atomic<bool> InRaiseCheck{};
    // Inside a report run of this thread (the dispatcher's re-entry guard).
    bool InReportRun{};
    // The reporter's own threads: their exceptions are never reported.
    bool Excluded{};
    // Inside the framework's application-level handler (the notify override).
    bool InFrameworkHandler{};
    int SignalDepth{};
    int TerminateDepth{};

    // The last exception raised in this thread and where.
    const std::type_info* LastRaisedType{};
    void* LastRaisedObject{};
    std::uintptr_t LastRaisedAddress{};
    // The exception this thread last handed to the dispatcher.
    const void* DispatchedObject{};
    std::uintptr_t DispatchedAddress{};
    // Handed from the throw hook to the unwinder hook: the throw site and its stack pointer.
    std::uintptr_t PendingThrowAddress{};
    std::uintptr_t PendingThrowStack{};
    // A rethrow checked on its way into the unwinder: the raise it makes next is the same.
    const void* CheckedRethrow{};

    // The thread's stack, found once.
    std::uintptr_t StackLow{};
    std::uintptr_t StackHigh{};

    // Where a fault inside the reporter returns to (armed by RunGuarded and the report thread).
    sigjmp_buf* FaultRecovery{};
    // Where ending the thread returns to: the start of a thread created through the hook.
    sigjmp_buf ThreadExit{};
    bool ThreadExitArmed{};
    // Inside a nested event loop of a report run: the program's own events run here.
    int LentToProgram{};
    // The reporter's locks this thread holds (crash/ground/held_locks.h).
    THeldLocks HeldLocks{};

    pid_t Id{};
};

TThreadState& ThisThread();

// A signal that another process sent while the thread it reached was busy in the reporter
// waits here; the first thread back out of the reporter reports it (crash/signals/signal_hooks.h).
extern std::atomic<bool> ExternalSignalWaiting;
void TakeUpExternalSignal();

// Runs a step of the reporter that must not take the program down: an exception escaping it
// is swallowed, and a fault (a signal) inside it returns here. False when it failed.
// A template, so that the raise path allocates nothing for it.
template <typename Step> bool RunGuarded(Step&& step) noexcept {
    TThreadState& me = ThisThread();
    sigjmp_buf recovery;
    sigjmp_buf* const outer = me.FaultRecovery;
    const int heldLocks = me.HeldLocks.Count;
    // The mask is not saved (no system call on every raise): the fault handlers block nothing
    // (SA_NODEFER, empty mask), so the mask is the same when a fault returns here.
    if (sigsetjmp(recovery, 0) != 0) {
        me.FaultRecovery = outer;
        me.HeldLocks.ReleaseAbove(heldLocks);
        return false;
    }
    me.FaultRecovery = &recovery;
    bool done = false;
    try {
        step();
        done = true;
    } catch (...) {
        // On purpose: failures of the reporter's own steps never reach the program.
    }
    me.FaultRecovery = outer;
    if (outer == nullptr && ExternalSignalWaiting.load(std::memory_order_relaxed)) TakeUpExternalSignal();
    return done;
}

// While a report run lends this thread to the program (a dialog's nested event loop, the
// waiting thread's message pump), the program's own events run in it: a fault there is the
// program's, never a failure of the reporter's step around it.
class TLentToProgram {
public:
    TLentToProgram() noexcept : Me_(ThisThread()), Recovery_(Me_.FaultRecovery) {
        Me_.FaultRecovery = nullptr;
        ++Me_.LentToProgram;
    }
    ~TLentToProgram() {
        --Me_.LentToProgram;
        Me_.FaultRecovery = Recovery_;
    }
    TLentToProgram(const TLentToProgram&) = delete;
    TLentToProgram& operator=(const TLentToProgram&) = delete;

private:
    TThreadState& Me_;
    sigjmp_buf* Recovery_;
};

// The calling thread's stack bounds (cached per thread).
void CurrentStackBounds(std::uintptr_t& low, std::uintptr_t& high);
