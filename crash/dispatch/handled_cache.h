#pragma once

// The results of the last raise-time checks, so that an exception raised again and again
// at the same place is classified once.
//   crash/dispatch/handled_cache.h: TRaiseClassification, THandledCacheKey, THandledCache.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <typeinfo>

struct TRaiseClassification {
    bool Handled = false;
    int CatchingFrames = 0;
    // The first catching frame is the thread's own start routine of a framework thread.
    bool TopOfThread = false;
};

struct THandledCacheKey {
    const std::type_info* ExceptionClass = nullptr;
    std::uintptr_t Address = 0;
    std::uintptr_t InnermostFrame = 0; // stack address of the raising frame

    bool operator==(const THandledCacheKey&) const = default;
};

class THandledCache {
public:
    static constexpr std::size_t kCapacity = 10;

    bool Find(const THandledCacheKey& key, TRaiseClassification& result) const;
    // Adds a result; when full the oldest entry is dropped.
    void Add(const THandledCacheKey& key, const TRaiseClassification& result);
    void Clear();
    std::size_t Count() const;

private:
    struct Entry {
        THandledCacheKey Key;
        TRaiseClassification Result;
    };
    mutable std::mutex Lock_;
    std::array<Entry, kCapacity> Entries_{};
    std::size_t Count_ = 0;
    std::size_t Next_ = 0; // where the next entry goes; the oldest once full
};
