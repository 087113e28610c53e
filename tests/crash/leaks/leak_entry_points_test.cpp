// The program's allocation entry points answer as the C library's own do: the same results,
// error codes and alignments, with the tracking layer on and off.

#include "crash/leaks/tracked_allocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <malloc.h>
#include <string>

namespace {

// The empty asm makes the compiler treat the value as changed by unknown code. As a result, calls
// with constant sizes such as malloc(SIZE_MAX) are not folded away or removed, and they really
// reach the entry points under test.
template <typename T> T opaque(T value) {
    asm volatile("" : "+r"(value) : : "memory");
    return value;
}

// What a call gave: the block (or null), errno after it, the returned code where there is one.
struct TOutcome {
    // True when the call returned a non-null block. For posix_memalign it means the out-pointer
    // was written.
    bool Block = false;
    // errno read right after the call, before the block is released.
    int Error = 0;
    // The return of posix_memalign; it stays zero for the calls that return a pointer.
    int Code = 0;
};

using TMalloc = void* (*)(std::size_t);
using TCalloc = void* (*)(std::size_t, std::size_t);
using TRealloc = void* (*)(void*, std::size_t);
using TMemalign = void* (*)(std::size_t, std::size_t);
using TPosixMemalign = int (*)(void**, std::size_t, std::size_t);
using TFree = void (*)(void*);

// The C library's own entry points, behind the program's.
struct TLibrary {
    // Each pointer is resolved with RTLD_NEXT once per TLibrary. Only PosixMemalign is checked for
    // null before use.
    TMalloc Malloc = reinterpret_cast<TMalloc>(dlsym(RTLD_NEXT, "malloc"));
    TCalloc Calloc = reinterpret_cast<TCalloc>(dlsym(RTLD_NEXT, "calloc"));
    TRealloc Realloc = reinterpret_cast<TRealloc>(dlsym(RTLD_NEXT, "realloc"));
    TMemalign Memalign = reinterpret_cast<TMemalign>(dlsym(RTLD_NEXT, "memalign"));
    TMemalign AlignedAlloc = reinterpret_cast<TMemalign>(dlsym(RTLD_NEXT, "aligned_alloc"));
    TPosixMemalign PosixMemalign = reinterpret_cast<TPosixMemalign>(dlsym(RTLD_NEXT, "posix_memalign"));
    TFree Free = reinterpret_cast<TFree>(dlsym(RTLD_NEXT, "free"));
};

struct TCall {
    std::string Name;
    std::function<TOutcome(const TLibrary* library)> Run; // null library: the program's entry points
};

// Result and errno are captured before release so that the release cannot affect what is compared.
// A null block from a failed call is passed to release too.
TOutcome outcome(void* block, TFree release, int code = 0) {
    TOutcome result{block != nullptr, errno, code};
    release(block);
    return result;
}

// Gives the program's side a TFree to hand to outcome, so its blocks are released through the same
// std::free the program's calls use.
void programFree(void* block) {
    std::free(block);
}

TOutcome callMalloc(const TLibrary* library, std::size_t size) {
    // Reset so that a value left over from earlier code is not taken for this call's error.
    errno = 0;
    if (library) return outcome(library->Malloc(opaque(size)), library->Free);
    return outcome(opaque(std::malloc(opaque(size))), programFree);
}

TOutcome callCalloc(const TLibrary* library, std::size_t count, std::size_t size) {
    errno = 0;
    if (library) return outcome(library->Calloc(opaque(count), opaque(size)), library->Free);
    return outcome(opaque(std::calloc(opaque(count), opaque(size))), programFree);
}

// The block given to realloc stays the caller's when it fails.
TOutcome callRealloc(const TLibrary* library, std::size_t size) {
    // A real 32-byte block is given so that realloc takes its resize path rather than acting as
    // malloc on null.
    void* block = library ? library->Malloc(32) : std::malloc(32);
    errno = 0;
    void* moved = library ? library->Realloc(block, opaque(size)) : std::realloc(block, opaque(size));
    const TOutcome result = outcome(moved, library ? library->Free : programFree);
    // On failure realloc returns null and the original block is still allocated, so it is freed
    // here. On success only the moved block is released.
    if (!moved) (library ? library->Free : programFree)(block);
    return result;
}

TOutcome callMemalign(const TLibrary* library, bool aligned, std::size_t alignment, std::size_t size) {
    errno = 0;
    // The aligned flag selects aligned_alloc over memalign, so one helper covers both calls,
    // including alignments such as 24 or 48 that are not powers of two.
    if (library)
        return outcome((aligned ? library->AlignedAlloc : library->Memalign)(alignment, opaque(size)),
                       library->Free);
    return outcome(
        opaque(aligned ? aligned_alloc(alignment, opaque(size)) : memalign(alignment, opaque(size))),
        programFree);
}

TOutcome callPosixMemalign(const TLibrary* library, std::size_t alignment, std::size_t size) {
    // A non-null marker value is stored first, so that afterwards it shows whether a failing call
    // wrote to the out-pointer.
    void* block = reinterpret_cast<void*>(0x1234);
    errno = 0;
    const int code =
        library ? library->PosixMemalign(&block, alignment, size) : posix_memalign(&block, alignment, size);
    if (code != 0) {
        // Untouched on failure.
        TOutcome result{block != reinterpret_cast<void*>(0x1234), errno, code};
        return result;
    }
    // On success the code is zero and the block is released like the other calls'.
    return outcome(block, library ? library->Free : programFree, code);
}

TEST(LeakEntryPoints, AnswerAsTheCLibraryDoesWithTrackingOnAndOff) {
    const TLibrary library;
    ASSERT_NE(library.PosixMemalign, nullptr);
    const TCall calls[] = {
        {"malloc(SIZE_MAX)", [](const TLibrary* l) { return callMalloc(l, SIZE_MAX); }},
        {"malloc(SIZE_MAX - 100)", [](const TLibrary* l) { return callMalloc(l, SIZE_MAX - 100); }},
        {"malloc(0)", [](const TLibrary* l) { return callMalloc(l, 0); }},
        {"calloc(SIZE_MAX / 2, 4)", [](const TLibrary* l) { return callCalloc(l, SIZE_MAX / 2, 4); }},
        {"calloc(1, SIZE_MAX - 8)", [](const TLibrary* l) { return callCalloc(l, 1, SIZE_MAX - 8); }},
        {"realloc(block, SIZE_MAX)", [](const TLibrary* l) { return callRealloc(l, SIZE_MAX); }},
        {"realloc(block, SIZE_MAX - 100)", [](const TLibrary* l) { return callRealloc(l, SIZE_MAX - 100); }},
        {"memalign(24, 100)", [](const TLibrary* l) { return callMemalign(l, false, 24, 100); }},
        {"memalign(0, 100)", [](const TLibrary* l) { return callMemalign(l, false, 0, 100); }},
        {"memalign(4096, SIZE_MAX)",
         [](const TLibrary* l) { return callMemalign(l, false, 4096, SIZE_MAX); }},
        {"memalign(SIZE_MAX / 2 + 2, 1)",
         [](const TLibrary* l) { return callMemalign(l, false, SIZE_MAX / 2 + 2, 1); }},
        {"aligned_alloc(48, 100)", [](const TLibrary* l) { return callMemalign(l, true, 48, 100); }},
        {"aligned_alloc(256, 1000)", [](const TLibrary* l) { return callMemalign(l, true, 256, 1000); }},
        {"posix_memalign(0, 100)", [](const TLibrary* l) { return callPosixMemalign(l, 0, 100); }},
        {"posix_memalign(4, 100)", [](const TLibrary* l) { return callPosixMemalign(l, 4, 100); }},
        {"posix_memalign(24, 100)", [](const TLibrary* l) { return callPosixMemalign(l, 24, 100); }},
        {"posix_memalign(64, 100)", [](const TLibrary* l) { return callPosixMemalign(l, 64, 100); }},
        {"posix_memalign(64, SIZE_MAX)",
         [](const TLibrary* l) { return callPosixMemalign(l, 64, SIZE_MAX); }},
    };
    // Each call runs first on the C library's entry points to get the expected outcome, then on
    // the program's. The second pass repeats the whole list with leak tracking started, so both
    // layers are compared against the library.
    for (const bool tracking : {false, true}) {
        if (tracking) StartLeakTracking(1u << lkCatchLeaks);
        for (const TCall& call : calls) {
            SCOPED_TRACE(call.Name + (tracking ? ", tracking" : ", not tracking"));
            const TOutcome expected = call.Run(&library);
            const TOutcome got = call.Run(nullptr);
            EXPECT_EQ(got.Block, expected.Block);
            EXPECT_EQ(got.Code, expected.Code);
            // errno is only promised on failure.
            if (!expected.Block) {
                // On success errno may hold anything, so it is compared only when the C library's
                // call failed.
                EXPECT_EQ(got.Error, expected.Error);
            }
        }
        StopLeakTracking();
    }
}

// The alignment asked for is honoured whatever the C library rounds it to.
TEST(LeakEntryPoints, AlignedBlocksAreAlignedAsAskedWithTrackingOn) {
    StartLeakTracking(1u << lkCatchLeaks);
    // The check rounds each alignment up to the next power of two and expects the address to be a
    // multiple of it. For example, 100 rounds to 128 and 24 to 32.
    for (const std::size_t alignment : {24u, 48u, 64u, 100u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* block = opaque(memalign(alignment, 40));
        ASSERT_NE(block, nullptr);
        std::size_t power = 1;
        while (power < alignment)
            power *= 2;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % power, 0u);
        // A non-null LeakBlockOf shows that the aligned block went through the tracking layer, not
        // straight to the C library.
        EXPECT_NE(LeakBlockOf(block), nullptr);
        std::free(block);
    }
    StopLeakTracking();
}

// realloc of a null pointer is an allocation like malloc: tracked while tracking is on.
TEST(LeakEntryPoints, ReallocOfNullIsTracked) {
    StartLeakTracking(1u << lkCatchLeaks);
    void* block = opaque(std::realloc(nullptr, 64));
    // Tracking stops right after the call, yet the block stays known to the tracking layer with
    // its size and lkData kind.
    StopLeakTracking();
    ASSERT_NE(block, nullptr);
    const TLeakBlock* tracked = LeakBlockOf(block);
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(tracked->Size, 64u);
    EXPECT_EQ(tracked->Kind, lkData);
    // The block is released with tracking already off.
    std::free(block);
}

} // namespace
