/*
 * Answers whether a range can be read by probing one byte per page through ReadMemory, caching
 * single-page answers by page number; Read copies only after that check passes.
 */
#include "crash/leaks/readable_pages.h"

#include "crash/trace/readable_memory.h"

#include <cstring>

namespace {
constexpr std::uintptr_t kPage = 4096;
}

bool TReadablePages::Readable(std::uintptr_t address, std::size_t length) {
    if (length == 0) return true;
    // A range that wraps past the top of the address space is refused.
    if (address + length < address) return false;
    char probe;
    if (address / kPage != (address + length - 1) / kPage) {
        for (std::uintptr_t page = address / kPage; page <= (address + length - 1) / kPage; ++page)
            if (!ReadMemory(page * kPage, &probe, 1)) return false;
        return true;
    }
    std::uint8_t& known = Pages_[address / kPage];
    // An entry of 0, as new map entries start, means the page has not been probed yet.
    if (known == 0) known = ReadMemory(address / kPage * kPage, &probe, 1) ? kReadable : kUnreadable;
    return known == kReadable;
}

bool TReadablePages::Read(std::uintptr_t address, void* buffer, std::size_t length) {
    if (!Readable(address, length)) return false;
    std::memcpy(buffer, reinterpret_cast<const void*>(address), length);
    return true;
}
