#include "crash/leaks/stack_capture.h"

#include "crash/trace/trace.h"

#include <algorithm>
#include <cstdint>

namespace {

// The end of the calling thread's stack mapping, found once per thread from the process's
// mappings with raw system calls: asking the thread library instead would allocate under its
// own lock, from inside an allocation that may come from under that very lock.
thread_local std::uintptr_t stackEnd [[gnu::tls_model("initial-exec")]] = 0;

std::uintptr_t threadStackEnd(std::uintptr_t frame) {
    if (stackEnd == 0) stackEnd = StackEndOf(frame);
    return stackEnd;
}

} // namespace

void CaptureLeakStacks(TLeakBlock& block, void* frame) {
    const auto fp = reinterpret_cast<std::uintptr_t>(frame);
    const std::uintptr_t end = threadStackEnd(fp);
    // Stack A: from the entry point's return address upwards, never past the stack's end.
    const auto* words = reinterpret_cast<const std::uintptr_t*>(fp + sizeof(void*));
    std::size_t available = kLeakStackWords;
    if (end > fp) available = std::min<std::size_t>(available, (end - fp) / sizeof(void*) - 1);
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
