#pragma once

// Allocations the leak catcher leaves out: what the reporter keeps to the very end of the
// process on purpose, and what the tracking layer itself allocates. Here, below every
// other part, so that the thread registry and the dispatcher can say so without standing
// on the leak catcher (crash/leaks/tracked_allocator.h reads the flag).
//   crash/ground/untracked_allocations.h: TUntrackedAllocations, allocation_detail::inside.

namespace allocation_detail {
// Set while this thread is inside the tracking layer or an untracked stretch.
extern thread_local bool inside [[gnu::tls_model("initial-exec")]];
} // namespace allocation_detail

// While one is alive, the calling thread's allocations are plain blocks: for what the
// reporter keeps to the very end of the process on purpose.
class TUntrackedAllocations {
public:
    TUntrackedAllocations();
    ~TUntrackedAllocations();
    TUntrackedAllocations(const TUntrackedAllocations&) = delete;
    TUntrackedAllocations& operator=(const TUntrackedAllocations&) = delete;

private:
    bool Outer_;
};
