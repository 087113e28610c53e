// The allocation entry points of the process, defined in the executable so that every
// module's calls (the C library's, the C++ runtime's, Qt's) reach them first. While leak
// catching is off they hand each call straight to the C library's allocator; while it is on,
// to the tracking layer. Not built under the sanitizers, whose runtime owns these entry points.

#include "crash/leaks/leak_catcher.h"
#include "crash/leaks/tracked_allocator.h"

#include <cerrno>
#include <cstddef>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

// Keeps the entry point's frame alive across the call into the layer, which reads the
// caller's stack above it: no sibling call.
template <typename T> T keepFrame(T value) {
    // The empty asm claims to read and change value in a register, so the compiler must finish the
    // call and hold its result before returning. That rules out turning the call into a tail jump
    // that would drop this frame.
    asm volatile("" : "+r"(value));
    return value;
}

[[gnu::always_inline]] inline void* allocate(std::size_t size, std::size_t alignment, TLeakBlockKind kind,
                                             void* frame) {
    return TrackedAllocate(size, alignment, kind, frame);
}

// operator new's loop: the new-handler may make room, else std::bad_alloc.
[[gnu::always_inline]] inline void* allocateObject(std::size_t size, std::size_t alignment, void* frame) {
    // A zero-byte request is made one byte, so each new returns a distinct non-null block.
    if (size == 0) size = 1;
    for (;;) {
        // Without tracking, an alignment of 16 or less goes to plain malloc and only larger ones
        // go to memalign; with tracking the block is recorded with kind lkObject, where the C
        // entry points use lkData.
        void* block = LeakTracking()    ? allocate(size, alignment, lkObject, frame)
                      : alignment <= 16 ? __libc_malloc(size)
                                        : __libc_memalign(alignment, size);
        if (block) return block;
        // A null block with no handler installed ends in std::bad_alloc; with a handler, it runs
        // and the allocation is tried again, so the loop lasts until a block comes, the handler
        // throws, or the program ends.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

[[gnu::always_inline]] inline void* allocateObjectNoThrow(std::size_t size, std::size_t alignment,
                                                          void* frame) noexcept {
    // Both a bad_alloc and any exception from the new-handler become a null result, since the
    // nothrow forms are noexcept.
    try {
        return allocateObject(size, alignment, frame);
    } catch (...) {
        return nullptr;
    }
}

[[gnu::always_inline]] inline void release(void* pointer, void* frame) {
    // Gated by LeakBlocksExist rather than LeakTracking, as realloc is; when it is false the
    // pointer goes straight to the C library.
    if (!LeakBlocksExist()) return __libc_free(pointer);
    TrackedRelease(pointer, frame);
    // The empty asm after the call stops TrackedRelease from being a tail call, so the entry
    // point's frame stays alive during it, as keepFrame does for the allocating entry points.
    asm volatile("");
}

} // namespace

// The frame address of the function the macro is expanded in; the helpers are always inlined, so
// that is the public entry point's own frame.
#define DADEVI_FRAME __builtin_frame_address(0)

extern "C" {

void* malloc(std::size_t size) {
    if (!LeakTracking()) return __libc_malloc(size);
    return keepFrame(allocate(size, 16, lkData, DADEVI_FRAME));
}

void free(void* pointer) {
    release(pointer, DADEVI_FRAME);
}

void* calloc(std::size_t count, std::size_t size) {
    if (!LeakTracking()) return __libc_calloc(count, size);
    std::size_t total = 0;
    // With a 64-bit size_t, count 2 and size 2^63 give a product of 2^64, which wraps to zero; the
    // check catches this and calloc fails with ENOMEM instead of returning a tiny block.
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = keepFrame(allocate(total, 16, lkData, DADEVI_FRAME));
    if (block) __builtin_memset(block, 0, total);
    return block;
}

void* realloc(void* pointer, std::size_t size) {
    if (!LeakBlocksExist()) return __libc_realloc(pointer, size);
    return keepFrame(TrackedReallocate(pointer, size, DADEVI_FRAME));
}

void* memalign(std::size_t alignment, std::size_t size) {
    if (!LeakTracking()) return __libc_memalign(alignment, size);
    return keepFrame(allocate(size, alignment, lkData, DADEVI_FRAME));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (!LeakTracking()) return __libc_memalign(alignment, size);
    return keepFrame(allocate(size, alignment, lkData, DADEVI_FRAME));
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    // The alignment must be a nonzero power of two and a multiple of the pointer size. With 8-byte
    // pointers, 24 fails the power-of-two test (24 & 23 is 16) and 4 fails the multiple test;
    // result is left untouched on every failure.
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = LeakTracking() ? keepFrame(allocate(size, alignment, lkData, DADEVI_FRAME))
                                 : __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (!LeakTracking()) return __libc_memalign(page, size);
    return keepFrame(allocate(size, page, lkData, DADEVI_FRAME));
}

void* pvalloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes 8192 and 0 stays 0.
    size = (size + page - 1) / page * page;
    if (!LeakTracking()) return __libc_memalign(page, size);
    return keepFrame(allocate(size, page, lkData, DADEVI_FRAME));
}

// Asked of the tracking layer whether tracking is on or not.
std::size_t malloc_usable_size(void* pointer) {
    return TrackedUsableSize(pointer);
}
}

void* operator new(std::size_t size) {
    return keepFrame(allocateObject(size, 16, DADEVI_FRAME));
}
void* operator new[](std::size_t size) {
    return keepFrame(allocateObject(size, 16, DADEVI_FRAME));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return keepFrame(allocateObject(size, static_cast<std::size_t>(alignment), DADEVI_FRAME));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return keepFrame(allocateObject(size, static_cast<std::size_t>(alignment), DADEVI_FRAME));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return keepFrame(allocateObjectNoThrow(size, 16, DADEVI_FRAME));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return keepFrame(allocateObjectNoThrow(size, 16, DADEVI_FRAME));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return keepFrame(allocateObjectNoThrow(size, static_cast<std::size_t>(alignment), DADEVI_FRAME));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return keepFrame(allocateObjectNoThrow(size, static_cast<std::size_t>(alignment), DADEVI_FRAME));
}

// Every delete form, sized, aligned or nothrow, ends in the same release; its size and alignment
// arguments are not used.
void operator delete(void* pointer) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release(pointer, DADEVI_FRAME);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release(pointer, DADEVI_FRAME);
}

namespace {
// Right after the reporter has started (priority 101): the stored options are known.
__attribute__((constructor(102))) void startLeakCatcher() {
    // Constructors with lower priority numbers run first, so 102 places this after 101 and before
    // the constructors that have no priority.
    StartLeakCatcher();
}
// The executable is the first module the loader finalises.
__attribute__((destructor)) void scheduleLeakAnalysis() {
    ScheduleLeakAnalysis();
}
} // namespace
