#pragma once

// The tracking layer in front of the C library's allocator. The program's allocation entry
// points (crash/hooks/allocator_hooks.cpp) pass straight through while tracking is off and
// come here while it is on.
//   crash/leaks/tracked_allocator.h: LeakTracking, LeakBlocksExist, StartLeakTracking,
//   StopLeakTracking, BeginLeakAnalysis, LeakFlagsInForce, TrackedAllocate, TrackedRelease,
//   TrackedReallocate, TrackedUsableSize, LeakGeneration, TMemoryFaultHandler,
//   SetMemoryFaultHandler.

#include "crash/ground/untracked_allocations.h"
#include "crash/leaks/leak_block.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
// The C library's own allocator, which the layer forwards to.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace leaks_detail {
extern std::atomic<bool> Tracking;
extern std::atomic<bool> BlocksExist;
} // namespace leaks_detail

// New blocks are tracked.
inline bool LeakTracking() {
    return leaks_detail::Tracking.load(std::memory_order_relaxed);
}
// Tracking was on at some time: a released pointer may be a tracked block.
inline bool LeakBlocksExist() {
    return leaks_detail::BlocksExist.load(std::memory_order_relaxed);
}

// Tracking on when LeakFlags member 0 is set.
void StartLeakTracking(std::uint8_t leakFlags);
// Tracking off; tracked blocks stay valid and are released as such.
void StopLeakTracking();
// Tracking off for good; from here on a released tracked block is only marked as released
// (the process is ending), so that the analysis can hold the list throughout.
void BeginLeakAnalysis();
std::uint8_t LeakFlagsInForce();

// The generation of the blocks this process allocates (see TLeakBlock::Generation).
std::uint64_t LeakGeneration();

// frame: the frame of the allocation entry point, whose return address and the caller's stack
// above it are the block's stacks. alignment: as memalign takes it. Null with errno set when
// the C library has no memory or the alignment is impossible.
void* TrackedAllocate(std::size_t size, std::size_t alignment, TLeakBlockKind kind, void* frame);
// Any pointer: plain blocks go to the C library unchanged.
void TrackedRelease(void* pointer, void* frame);
void* TrackedReallocate(void* pointer, std::size_t size, void* frame);
std::size_t TrackedUsableSize(void* pointer);

// What a checked release found; reported after the block was handed back, without throwing.
enum TMemoryFault { mfOverrun, mfMultiFree };
using TMemoryFaultHandler = void (*)(TMemoryFault fault, std::uintptr_t address, std::uintptr_t stackPointer);
void SetMemoryFaultHandler(TMemoryFaultHandler handler);
