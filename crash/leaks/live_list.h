#pragma once

// The tracked blocks not yet released, in allocation order, under a one-byte lock.
//   crash/leaks/live_list.h: TLeakListLock, TLiveList, LiveList.

#include "crash/leaks/leak_block.h"

#include <atomic>
#include <cstdint>

// Taken by a compare-and-swap from 0 to 1; a thread that finds it taken yields once, tries
// again, and then sleeps 10 ms before it starts over. Nothing here allocates or calls into
// the loader, so any allocation may take it.
class TLeakListLock {
public:
    void Lock();
    void Unlock() { Taken_.store(0, std::memory_order_release); }

private:
    bool tryLock() {
        std::uint8_t expected = 0;
        return Taken_.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    std::atomic<std::uint8_t> Taken_{0};
};

struct TLiveList {
    TLeakListLock Lock;
    TLeakBlock* Head = nullptr;
    TLeakBlock* Tail = nullptr;

    // Both hold the lock for the pointer updates only.
    void Append(TLeakBlock* block);
    void Unlink(TLeakBlock* block);
    // The same without the lock, for the analysis that holds it throughout.
    void AppendLocked(TLeakBlock* block);
    void UnlinkLocked(TLeakBlock* block);
};

TLiveList& LiveList();
