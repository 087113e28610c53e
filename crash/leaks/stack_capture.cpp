#include "crash/leaks/stack_capture.h"

#include "crash/trace/memory_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

struct TStackRange {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;
    bool Holds(std::uintptr_t address) const { return address >= Begin && address < End; }
};

// The mappings of the stacks the calling thread allocates on: its own, and the last other one
// (a coroutine's, a signal stack). They are found from the process's mappings with raw system
// calls: asking the thread library instead would allocate under its own lock, from inside an
// allocation that may come from under that very lock.
thread_local TStackRange ownStack [[gnu::tls_model("initial-exec")]];
thread_local TStackRange otherStack [[gnu::tls_model("initial-exec")]];

bool collectRange(const TMapping& mapping, void* context) {
    auto& range = *static_cast<TStackRange*>(context);
    if (range.Begin < mapping.Begin || range.Begin >= mapping.End) return true;
    range = {mapping.Begin, mapping.Readable ? mapping.End : mapping.Begin};
    return false;
}

// The mapping that holds address; empty when none does.
TStackRange mappingOf(std::uintptr_t address) {
    const int savedErrno = errno;
    TStackRange range{address, address};
    ReadMemoryMap(collectRange, &range);
    errno = savedErrno;
    if (range.Begin == address && range.End == address) return {};
    return range;
}

// The end of the stack in use at frame: the words above it are read up to there only.
std::uintptr_t stackEndAt(std::uintptr_t frame) {
    if (ownStack.Holds(frame)) return ownStack.End;
    if (otherStack.Holds(frame)) return otherStack.End;
    const TStackRange found = mappingOf(frame);
    // The first stack seen is the thread's own; a stack that grew keeps its place.
    if (ownStack.End == 0 || ownStack.End == found.End)
        ownStack = found;
    else
        otherStack = found;
    return found.End;
}

} // namespace

void CaptureLeakStacks(TLeakBlock& block, void* frame) {
    const auto fp = reinterpret_cast<std::uintptr_t>(frame);
    const std::uintptr_t end = stackEndAt(fp);
    // Stack A: from the entry point's return address upwards, never past the stack's end;
    // nothing when the stack is not known.
    const auto* words = reinterpret_cast<const std::uintptr_t*>(fp + sizeof(void*));
    std::size_t available = 0;
    if (end > fp) available = std::min<std::size_t>(kLeakStackWords, (end - fp) / sizeof(void*) - 1);
    std::size_t i = 0;
    for (; i < available; ++i)
        block.StackA[i] = words[i];
    for (; i < kLeakStackWords; ++i)
        block.StackA[i] = 0;
    // Stack B: each frame's saved frame pointer must lie above the previous one and below
    // the stack's end, else the chain is no longer trusted.
    std::uintptr_t current = fp;
    std::size_t count = 0;
    while (count < kLeakStackWords && current != 0 && current % sizeof(void*) == 0 &&
           current + 2 * sizeof(void*) <= end) {
        const auto* record = reinterpret_cast<const std::uintptr_t*>(current);
        const std::uintptr_t returnAddress = record[1];
        if (returnAddress == 0) break;
        block.StackB[count++] = returnAddress;
        const std::uintptr_t next = record[0];
        if (next <= current) break;
        current = next;
    }
    for (; count < kLeakStackWords; ++count)
        block.StackB[count] = 0;
}
