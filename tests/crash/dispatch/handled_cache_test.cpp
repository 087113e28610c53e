// The cache of raise-time results: ten entries, the oldest dropped first.

#include "crash/dispatch/handled_cache.h"

#include <gtest/gtest.h>

namespace {

// Builds a key from a class's type_info, a raise address and a frame. The defaults let each test
// vary just one of the three parts.
THandledCacheKey key(std::uintptr_t address, const std::type_info& type = typeid(int),
                     std::uintptr_t frame = 0x7000) {
    return {&type, address, frame};
}

TRaiseClassification handled(int frames) {
    TRaiseClassification result;
    result.Handled = true;
    result.CatchingFrames = frames;
    return result;
}

TEST(HandledCache, FindsByClassAddressAndFrame) {
    THandledCache cache;
    cache.Add(key(0x1000), handled(2));
    TRaiseClassification found;
    ASSERT_TRUE(cache.Find(key(0x1000), found));
    EXPECT_TRUE(found.Handled);
    EXPECT_EQ(found.CatchingFrames, 2);
    // A key matches only when all three parts are equal: changing the address by one, the type, or
    // the frame by eight each misses.
    EXPECT_FALSE(cache.Find(key(0x1001), found));
    EXPECT_FALSE(cache.Find(key(0x1000, typeid(long)), found));
    EXPECT_FALSE(cache.Find(key(0x1000, typeid(int), 0x7008), found));
}

TEST(HandledCache, KeepsTheLastTenAndDropsTheOldest) {
    THandledCache cache;
    // Twelve adds go into a ten-entry cache, so the first two (0x1000 and 0x1001) are dropped and
    // 0x1002 through 0x100B remain.
    for (std::uintptr_t i = 0; i < 12; ++i)
        cache.Add(key(0x1000 + i), handled(static_cast<int>(i)));
    EXPECT_EQ(cache.Count(), THandledCache::kCapacity);
    TRaiseClassification found;
    EXPECT_FALSE(cache.Find(key(0x1000), found));
    EXPECT_FALSE(cache.Find(key(0x1001), found));
    for (std::uintptr_t i = 2; i < 12; ++i)
        EXPECT_TRUE(cache.Find(key(0x1000 + i), found)) << i;
    // Clear empties the cache, and a key that was present before is no longer found.
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(cache.Find(key(0x1005), found));
}

} // namespace
