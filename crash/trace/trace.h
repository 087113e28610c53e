#pragma once

// Call-stack tracing: scans a thread's raw stack memory for return addresses of call
// instructions and turns them into resolved stack entries.
//   crash/trace/trace.h:
//     signal-safe:     CaptureRawTrace, CaptureRawTraceFromContext, CaptureRawTraceFromCopy,
//                      StackEndOf
//     not signal-safe: AppendRawTrace, TraceThread, TraceCurrentThread, TraceOtherThread,
//                      TraceAllThreads
// A trace runs in two halves: the capture reads memory only (no allocation, no lock, raw
// system calls), so it may run in a signal handler on the alternate stack or while other
// threads are paused; AppendRawTrace then resolves, filters and de-duplicates.

#include "crash/symbols/module_info.h"
#include "crash/symbols/stack_entry.h"
#include "crash/trace/thread_pause.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <ucontext.h>
#include <vector>

// A scan never reads more stack than this above its start.
constexpr std::size_t kDadeviMaxStackScan = 102400;

// Executable, readable mappings of the process at capture time.
struct TDadeviCodeMap {
    static constexpr std::size_t kCapacity = 1024;
    TDadeviAddressRange Ranges[kCapacity];
    std::size_t Count = 0;
    bool Fill(); // signal-safe: reads /proc/self/maps
    const TDadeviAddressRange* Find(std::uintptr_t address) const;
};

// Addresses found by one capture, before resolution. Allocated up front for the largest
// possible scan so that capturing allocates nothing; reuse one per thread that may crash.
class TDadeviRawTrace {
public:
    struct TFrame {
        std::uintptr_t Address = 0;
        bool FirstEntry = false;
    };

    TDadeviRawTrace();
    ~TDadeviRawTrace();
    TDadeviRawTrace(const TDadeviRawTrace&) = delete;
    TDadeviRawTrace& operator=(const TDadeviRawTrace&) = delete;

    void Clear() { Count_ = 0; }
    std::size_t Count() const { return Count_; }
    const TFrame& operator[](std::size_t index) const { return Frames_[index]; }
    bool Add(std::uintptr_t address, bool firstEntry); // false when full

    pid_t ThreadId = 0;
    std::uintptr_t StackStart = 0; // where the scan began and ended
    std::uintptr_t StackEnd = 0;
    TDadeviCodeMap Code;

private:
    std::unique_ptr<TFrame[]> Frames_;
    std::size_t Count_ = 0;
};

// Which entries a trace keeps (the other arguments of tracing a thread).
struct TDadeviTraceFilter {
    TDadeviStackKinds KeptKinds = kDadeviAllKinds;
    int FirstIndex = -1; // index of the first entry to keep, -1 from the first
    int MaxCount = -1;   // at most this many entries, -1 no limit
    bool RaisingThread = false;
};

// Signal-safe. Scans [stackStart, stackEnd) (at most kDadeviMaxStackScan bytes), the first
// address (0: none) becoming the first entry. A stackEnd of 0 means the end of the mapping
// that holds stackStart. Returns false when nothing could be scanned.
bool CaptureRawTrace(TDadeviRawTrace& trace, std::uintptr_t firstAddress, std::uintptr_t stackStart,
                     std::uintptr_t stackEnd, pid_t threadId);

// Signal-safe. Scans from the context's stack pointer, its instruction pointer as the first
// entry when withInstructionAddress is set (a fault's address).
bool CaptureRawTraceFromContext(TDadeviRawTrace& trace, const ucontext_t& context,
                                bool withInstructionAddress, std::uintptr_t stackEnd, pid_t threadId);

// Signal-safe. Scans a copy of stack memory taken earlier from copiedFrom (the raw stack copy
// made at raise time); the code bytes before candidates are read from the live modules.
bool CaptureRawTraceFromCopy(TDadeviRawTrace& trace, std::uintptr_t firstAddress, const void* copy,
                             std::size_t size, std::uintptr_t copiedFrom, pid_t threadId);

// Signal-safe. One past the last byte of the mapping that holds the address, 0 when unmapped.
std::uintptr_t StackEndOf(std::uintptr_t address);

// Resolves a capture, keeps the entries the filter asks for, hides duplicates, and appends
// them to the list.
void AppendRawTrace(TDadeviModulesList& modules, const TDadeviRawTrace& trace,
                    const TDadeviTraceFilter& filter, TDadeviStackList& list);

// Capture and AppendRawTrace in one call (allocates its buffer).
void TraceThread(TDadeviModulesList& modules, std::uintptr_t firstAddress, std::uintptr_t stackStart,
                 std::uintptr_t stackEnd, const TDadeviTraceFilter& filter, pid_t threadId,
                 TDadeviStackList& list);

// Traces the calling thread from the caller's frame.
void TraceCurrentThread(TDadeviModulesList& modules, std::uintptr_t firstAddress,
                        const TDadeviTraceFilter& filter, TDadeviStackList& list);

// Holds thread tid (crash/trace/thread_pause.h), captures its stack from the saved context
// (up to stackEnd, 0 for its stack mapping's end), lets it go, then resolves. Nothing is
// allocated or locked while it is held. False when the thread is gone or did not answer in
// time (a thread blocking the signal). The calling thread is traced directly.
bool TraceOtherThread(TDadeviModulesList& modules, pid_t tid, std::uintptr_t stackEnd,
                      const TDadeviTraceFilter& filter, TDadeviStackList& list,
                      bool withInstructionAddress = false);
// Holds thread tid through holder, copies its stack into trace and lets it go, resolving
// nothing: a batch of threads is captured through one holder, and so one ptrace helper, and
// resolved once the holder is gone. False as TraceOtherThread; never for the calling thread.
bool CaptureOtherThread(TPausedThreads& holder, pid_t tid, std::uintptr_t stackEnd, TDadeviRawTrace& trace,
                        bool withInstructionAddress);

// TraceOtherThread for every thread of the process except the excluded ones, in the order of
// /proc/self/task.
void TraceAllThreads(TDadeviModulesList& modules, const std::vector<pid_t>& excluded,
                     const TDadeviTraceFilter& filter, TDadeviStackList& list);
