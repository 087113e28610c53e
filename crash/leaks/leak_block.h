#pragma once

// The header every tracked block carries in front of the caller's data, and the switches of
// LeakFlags.
//   crash/leaks/leak_block.h: TLeakBlock, TLeakFlag, kLeakGuard, kLeakStackWords, LeakBlockOf.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Members of LeakFlags.
enum TLeakFlag : unsigned {
    lkCatchLeaks = 0,
    lkMergeSons = 1,
    lkFreeLeaksAtEnd = 3,
    lkCheckReleases = 4,
};

inline constexpr std::size_t kLeakStackWords = 35;
// The word directly before the caller's data and directly behind it. Repeated over the whole
// 64-bit word so that no plain block's chunk size can take its value.
inline constexpr std::uint64_t kLeakGuard = 0x100FAB10100FAB10ull;

enum TLeakBlockState : std::uint8_t { lsLive = 0, lsReleased = 1, lsRemoved = 2 };
// A block from operator new may be an object instance: the analysis looks for its class.
enum TLeakBlockKind : std::uint8_t { lkData = 0, lkObject = 1 };

struct TLeakBlock {
    TLeakBlock* Previous;
    TLeakBlock* Next;
    std::uint8_t State;
    std::uint8_t Kind;
    std::uint16_t Unused;
    // Bytes between the start of what the allocator handed out and this header (aligned forms).
    std::uint32_t Offset;
    std::uint64_t Size;
    std::uintptr_t StackA[kLeakStackWords];
    std::uintptr_t StackB[kLeakStackWords];
    // The process that allocated it: 0 in the first, one more in each child of fork. A child
    // reports only its own blocks, not the ones it inherited.
    std::uint64_t Generation;
    // Stays intact through the analysis (whose group totals are kept apart): the report run
    // that follows releases blocks of its own that the analysis saw alive.
    std::uint64_t Guard;

    void* Data() { return this + 1; }
    std::uint64_t TrailingGuard() const {
        std::uint64_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(this + 1) + Size, sizeof value);
        return value;
    }
    void SetTrailingGuard() {
        std::memcpy(reinterpret_cast<char*>(this + 1) + Size, &kLeakGuard, sizeof kLeakGuard);
    }
    void* Start() { return reinterpret_cast<char*>(this) - Offset; }
};
static_assert(sizeof(TLeakBlock) % 16 == 0);

// The header of a tracked block, null for a pointer that is not one (a plain block).
inline TLeakBlock* LeakBlockOf(void* data) {
    if (!data) return nullptr;
    // The word lies before what the caller was given: out of the compiler's sight of the block.
    auto before = reinterpret_cast<std::uintptr_t>(data) - sizeof(std::uint64_t);
    asm("" : "+r"(before));
    std::uint64_t guard;
    std::memcpy(&guard, reinterpret_cast<const void*>(before), sizeof guard);
    return guard == kLeakGuard ? static_cast<TLeakBlock*>(data) - 1 : nullptr;
}
