#pragma once

// Holding other threads of the process still for a while and reading their registers: by a
// helper process that stops them with ptrace, which leaves their waits untouched, or, where
// that is refused (a debugger holds the process, the system forbids it), by a real-time
// signal whose handler saves the thread's context and sleeps until released.
//   crash/trace/thread_pause.h: TPausedThreads, DadeviHoldSignal.
// Nothing is allocated or locked on either side while a thread is held, but a thread held
// while it owns a lock (of the allocator, of a file) makes whoever needs that lock wait
// until it is released: hold threads only as long as needed.

#include "crash/trace/thread_tracer.h"

#include <array>
#include <cstddef>
#include <sys/types.h>
#include <ucontext.h>

int DadeviHoldSignal();

class TPausedThreads {
public:
    static constexpr std::size_t kCapacity = 64;

    TPausedThreads() = default;
    ~TPausedThreads(); // resumes every thread still held
    TPausedThreads(const TPausedThreads&) = delete;
    TPausedThreads& operator=(const TPausedThreads&) = delete;

    // Holds the thread. False when it is the calling thread, is gone, did not stop within a
    // second (or, paused by signal, blocks the signal), or no slot is free.
    bool Pause(pid_t threadId);
    // The registers of a held thread, saved when it stopped; null when it is not held here.
    const ucontext_t* Context(pid_t threadId) const;
    void ResumeAll();
    std::size_t Count() const { return Count_; }

private:
    std::array<int, kCapacity> Slots_{}; // indexes of the global slots in use, Count_ of them
    std::array<bool, kCapacity> ByTracer_{};
    std::size_t Count_ = 0;
    TThreadTracer Tracer_;
};
