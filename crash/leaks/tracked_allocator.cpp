#include "crash/leaks/tracked_allocator.h"

#include "crash/leaks/live_list.h"
#include "crash/leaks/stack_capture.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

namespace leaks_detail {
constinit std::atomic<bool> Tracking{false};
constinit std::atomic<bool> BlocksExist{false};
} // namespace leaks_detail

namespace {

constinit std::atomic<std::uint8_t> flagsInForce{0};
// From the end-of-process analysis on, which holds the list's lock throughout, a released
// tracked block is only marked: its memory stays where the analysis may still read it.
constinit std::atomic<bool> analysing{false};
constinit std::atomic<TMemoryFaultHandler> faultHandler{nullptr};
constinit std::atomic<std::uint64_t> generation{0};

// Set while this thread is inside the layer: what the layer itself allocates (the stack
// bounds of a new thread) passes untracked.
using allocation_detail::inside;

struct TInside {
    TInside() { inside = true; }
    ~TInside() { inside = false; }
};

bool checking() {
    return (flagsInForce.load(std::memory_order_relaxed) >> lkCheckReleases) & 1u;
}

// With releases checked, released blocks wait here before they go back to the C library, so
// that a second release finds its header intact: the last 1,024 of them, as long as they take
// no more than 64 MB together. Oldest first; guarded by the list lock.
constexpr std::size_t kQuarantine = 1024;
constexpr std::size_t kQuarantineBytes = 64u << 20;
constinit TLeakBlock* quarantine[kQuarantine] = {};
constinit std::size_t quarantineFirst = 0;
constinit std::size_t quarantineCount = 0;
constinit std::size_t quarantineBytes = 0;

// What the block takes from the C library.
std::size_t footprint(const TLeakBlock* block) {
    return block->Offset + sizeof(TLeakBlock) + block->Size + sizeof kLeakGuard;
}

std::size_t headerRoom(std::size_t alignment) {
    return (sizeof(TLeakBlock) + alignment - 1) / alignment * alignment;
}

void report(TMemoryFault fault, void* frame) {
    const TMemoryFaultHandler handler = faultHandler.load();
    if (!handler || !checking()) return;
    const auto fp = reinterpret_cast<std::uintptr_t>(frame);
    // The caller of the release entry point is where the fault shows.
    handler(fault, reinterpret_cast<const std::uintptr_t*>(fp)[1], fp + 2 * sizeof(void*));
}

// Takes the block out of the live list; the fault it shows, if any. Nothing is handed back.
bool retire(TLeakBlock* block, TMemoryFault& fault) {
    fault = mfOverrun;
    if (analysing.load()) {
        if (block->State == lsReleased) fault = mfMultiFree;
        block->State = lsReleased;
        return false;
    }
    TLiveList& list = LiveList();
    list.Lock.Lock();
    if (block->State == lsReleased) {
        list.Lock.Unlock();
        fault = mfMultiFree;
        return false;
    }
    const bool overrun = block->TrailingGuard() != kLeakGuard;
    list.UnlinkLocked(block); // live, or only left out of the analysis
    block->State = lsReleased;
    list.Lock.Unlock();
    fault = mfOverrun;
    return overrun;
}

void handBack(TLeakBlock* block) {
    if (analysing.load()) return;
    if (!checking()) {
        __libc_free(block->Start());
        return;
    }
    TLiveList& list = LiveList();
    const std::size_t bytes = footprint(block);
    for (;;) {
        list.Lock.Lock();
        // A block larger than the bound waits alone.
        if (quarantineCount == kQuarantine ||
            (quarantineCount > 0 && quarantineBytes + bytes > kQuarantineBytes)) {
            TLeakBlock* evicted = quarantine[quarantineFirst];
            quarantineFirst = (quarantineFirst + 1) % kQuarantine;
            --quarantineCount;
            quarantineBytes -= footprint(evicted);
            list.Lock.Unlock();
            __libc_free(evicted->Start()); // not under the lock
            continue;
        }
        quarantine[(quarantineFirst + quarantineCount) % kQuarantine] = block;
        ++quarantineCount;
        quarantineBytes += bytes;
        list.Lock.Unlock();
        return;
    }
}

using TUsableSize = std::size_t (*)(void*);

std::size_t plainUsableSize(void* pointer) {
    static std::atomic<TUsableSize> real{nullptr};
    TUsableSize found = real.load();
    if (!found) {
        TInside nested;
        found = reinterpret_cast<TUsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
        real.store(found);
    }
    return found ? found(pointer) : 0;
}

// A child forked while another thread held the list's lock would wait for it for ever: the
// fork waits until the list is free, as the C library's allocator does with its own locks.
// Not during the analysis, which holds the lock throughout and releases nothing through it.
constinit bool takenForFork = false;

void beforeFork() {
    if (analysing.load()) return;
    LiveList().Lock.Lock();
    takenForFork = true;
}

void afterFork() {
    if (!takenForFork) return;
    takenForFork = false;
    LiveList().Lock.Unlock();
}

// The child's blocks are of a generation of their own: what it inherited is its parent's.
void afterForkInChild() {
    generation.fetch_add(1);
    afterFork();
}

} // namespace

void StartLeakTracking(std::uint8_t leakFlags) {
    flagsInForce.store(leakFlags);
    if (!((leakFlags >> lkCatchLeaks) & 1u)) return;
    plainUsableSize(nullptr); // resolved now, not inside a later allocation
    // Once: a second set of handlers would take the list's lock twice at a fork.
    if (!leaks_detail::BlocksExist.load()) pthread_atfork(beforeFork, afterFork, afterForkInChild);
    leaks_detail::BlocksExist.store(true);
    leaks_detail::Tracking.store(true);
}

void StopLeakTracking() {
    leaks_detail::Tracking.store(false);
}

void BeginLeakAnalysis() {
    StopLeakTracking();
    analysing.store(true);
}

std::uint8_t LeakFlagsInForce() {
    return flagsInForce.load();
}

std::uint64_t LeakGeneration() {
    return generation.load();
}

void SetMemoryFaultHandler(TMemoryFaultHandler handler) {
    faultHandler.store(handler);
}

void* TrackedAllocate(std::size_t size, std::size_t alignment, TLeakBlockKind kind, void* frame) {
    if (inside || !LeakTracking()) {
        if (alignment <= 16) return __libc_malloc(size);
        return __libc_memalign(alignment, size);
    }
    // The C library's rules for an alignment: beyond half the address space it is refused,
    // else it is rounded up to a power of two.
    if (alignment > SIZE_MAX / 2 + 1) {
        errno = EINVAL;
        return nullptr;
    }
    alignment = std::bit_ceil(alignment);
    TInside nested;
    const std::size_t room = alignment <= 16 ? sizeof(TLeakBlock) : headerRoom(alignment);
    if (size > SIZE_MAX - room - sizeof kLeakGuard) {
        errno = ENOMEM;
        return nullptr;
    }
    const std::size_t total = room + size + sizeof kLeakGuard;
    char* start =
        static_cast<char*>(alignment <= 16 ? __libc_malloc(total) : __libc_memalign(alignment, total));
    if (!start) return nullptr;
    auto* block = reinterpret_cast<TLeakBlock*>(start + room - sizeof(TLeakBlock));
    block->State = lsLive;
    block->Kind = kind;
    block->Unused = 0;
    block->Offset = static_cast<std::uint32_t>(room - sizeof(TLeakBlock));
    block->Size = size;
    CaptureLeakStacks(*block, frame);
    block->Generation = generation.load(std::memory_order_relaxed);
    block->Guard = kLeakGuard;
    block->SetTrailingGuard();
    LiveList().Append(block);
    return block->Data();
}

void TrackedRelease(void* pointer, void* frame) {
    TLeakBlock* block = LeakBlockOf(pointer);
    if (!block) {
        __libc_free(pointer);
        return;
    }
    TMemoryFault fault = mfOverrun;
    const bool overrun = retire(block, fault);
    // A block released twice never reaches the C library a second time: it would end the process.
    if (fault == mfMultiFree) {
        report(mfMultiFree, frame);
        return;
    }
    handBack(block);
    if (overrun) report(mfOverrun, frame);
}

void* TrackedReallocate(void* pointer, std::size_t size, void* frame) {
    TLeakBlock* block = LeakBlockOf(pointer);
    if (!block && (inside || !LeakTracking())) return __libc_realloc(pointer, size);
    // Without a block it is an allocation like any other.
    if (!pointer) return TrackedAllocate(size, 16, lkData, frame);
    if (size == 0) {
        TrackedRelease(pointer, frame);
        return nullptr;
    }
    // Across tracking states the data moves to a block of the other sort.
    void* moved = LeakTracking() ? TrackedAllocate(size, 16, lkData, frame) : __libc_malloc(size);
    if (!moved) return nullptr;
    if (!block) {
        std::memcpy(moved, pointer, std::min(size, plainUsableSize(pointer)));
        __libc_free(pointer);
        return moved;
    }
    TMemoryFault fault = mfOverrun;
    const bool overrun = retire(block, fault);
    if (fault == mfMultiFree) {
        // The data is gone already: the caller gets a fresh block.
        report(mfMultiFree, frame);
        return moved;
    }
    std::memcpy(moved, pointer, std::min<std::size_t>(size, block->Size));
    handBack(block);
    if (overrun) report(mfOverrun, frame);
    return moved;
}

std::size_t TrackedUsableSize(void* pointer) {
    if (TLeakBlock* block = LeakBlockOf(pointer)) return block->Size;
    return pointer ? plainUsableSize(pointer) : 0;
}
