/*
 * Holds one preallocated buffer into which Take copies the raising thread's stack under a lock.
 * Allocate must run first, or Take copies nothing.
 */
#include "crash/dispatch/raw_stack_copy.h"

#include "crash/ground/held_locks.h"

#include <algorithm>
#include <cstring>

void TRawStackCopy::Allocate() {
    const TRecoverableLock lock(Lock_);
    if (!Buffer_) Buffer_.reset(new unsigned char[kSize]);
    Size_ = 0;
}

void TRawStackCopy::Take(const void* owner, pid_t threadId, std::uintptr_t address,
                         std::uintptr_t stackPointer, std::uintptr_t stackEnd) {
    const TRecoverableLock lock(Lock_);
    if (!Buffer_ || stackEnd <= stackPointer) return;
    // A deeper stack is cut off: with 150000 bytes live, only the 102400 bytes starting at the
    // stack pointer are copied.
    Size_ = std::min<std::size_t>(stackEnd - stackPointer, kSize);
    // The live stack of this very thread, between its stack pointer and its base: readable.
    std::memcpy(Buffer_.get(), reinterpret_cast<const void*>(stackPointer), Size_);
    Owner_ = owner;
    ThreadId_ = threadId;
    CopiedFrom_ = stackPointer;
    Address_ = address;
}
