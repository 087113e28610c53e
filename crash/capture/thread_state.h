#pragma once

// What the reporter keeps per thread. Plain data in initial-exec thread-local storage, so
// that a signal handler may use it and no thread pays for constructing it.
//   crash/capture/thread_state.h: TThreadState, ThisThread, RunGuarded.

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <functional>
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
    // While pausing other threads; their own resumes are ignored.
    bool PausingThreads{};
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

    // The thread's stack, found once.
    std::uintptr_t StackLow{};
    std::uintptr_t StackHigh{};

    // Where a fault inside the reporter returns to (armed by RunGuarded and the report thread).
    sigjmp_buf* FaultRecovery{};
    // Where ending the thread returns to: the start of a thread created through the hook.
    sigjmp_buf ThreadExit{};
    bool ThreadExitArmed{};

    pid_t Id{};
};

TThreadState& ThisThread();

// Runs a step of the reporter that must not take the program down: an exception escaping it
// is swallowed, and a fault (a signal) inside it returns here. False when it failed.
bool RunGuarded(const std::function<void()>& step) noexcept;

// The calling thread's stack bounds (cached per thread).
void CurrentStackBounds(std::uintptr_t& low, std::uintptr_t& high);
