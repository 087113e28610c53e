#pragma once

// The copy of the raising thread's stack memory taken at raise time, so that the call stack
// of an exception reported after its frames were unwound is still known.
//   crash/dispatch/raw_stack_copy.h: TRawStackCopy.

#include "crash/ground/held_locks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>

class TRawStackCopy {
public:
    static constexpr std::size_t kSize = 102400;

    void Allocate();
    // Copies [stackPointer, stackEnd), at most kSize bytes, recording whose copy it is.
    void Take(const void* owner, pid_t threadId, std::uintptr_t address, std::uintptr_t stackPointer,
              std::uintptr_t stackEnd);

    // Runs use(copy, size, copiedFrom, address) under the lock when the copy belongs to this
    // exception of this thread; false otherwise.
    template <typename Use> bool UseIfOwnedBy(const void* owner, pid_t threadId, Use&& use) {
        const TRecoverableLock lock(Lock_);
        if (!Buffer_ || Size_ == 0 || owner != Owner_ || threadId != ThreadId_) return false;
        use(static_cast<const void*>(Buffer_.get()), Size_, CopiedFrom_, Address_);
        return true;
    }

private:
    std::mutex Lock_;
    std::unique_ptr<unsigned char[]> Buffer_;
    std::size_t Size_ = 0;
    const void* Owner_ = nullptr;
    pid_t ThreadId_ = 0;
    std::uintptr_t CopiedFrom_ = 0;
    std::uintptr_t Address_ = 0;
};
