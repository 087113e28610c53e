/*
 * Keeps a ring of up to ten classification results under one lock. Find scans the filled slots
 * linearly, and Add overwrites the oldest slot once the ring is full.
 */
#include "crash/dispatch/handled_cache.h"

#include "crash/ground/held_locks.h"

bool THandledCache::Find(const THandledCacheKey& key, TRaiseClassification& result) const {
    const TRecoverableLock lock(Lock_);
    for (std::size_t i = 0; i < Count_; ++i) {
        if (!(Entries_[i].Key == key)) continue;
        result = Entries_[i].Result;
        return true;
    }
    return false;
}

void THandledCache::Add(const THandledCacheKey& key, const TRaiseClassification& result) {
    const TRecoverableLock lock(Lock_);
    Entries_[Next_] = {key, result};
    // The index wraps: after the tenth add, Next_ is back at 0, so the eleventh add replaces the
    // first entry.
    Next_ = (Next_ + 1) % kCapacity;
    if (Count_ < kCapacity) ++Count_;
}

void THandledCache::Clear() {
    const TRecoverableLock lock(Lock_);
    Count_ = 0;
    Next_ = 0;
}

std::size_t THandledCache::Count() const {
    const TRecoverableLock lock(Lock_);
    return Count_;
}
