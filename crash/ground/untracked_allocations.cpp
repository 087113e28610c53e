/*
 * A thread-local flag marks an untracked stretch; only the outermost guard clears it, so nested
 * guards leave it set until the outermost one ends.
 */
#include "crash/ground/untracked_allocations.h"

namespace allocation_detail {
thread_local bool inside [[gnu::tls_model("initial-exec")]] = false;
} // namespace allocation_detail

using allocation_detail::inside;

TUntrackedAllocations::TUntrackedAllocations() : Outer_(!inside) {
    inside = true;
}

TUntrackedAllocations::~TUntrackedAllocations() {
    if (Outer_) inside = false;
}
