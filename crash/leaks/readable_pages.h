#pragma once

// Whether memory can be read, with what is known of each 4 KB page kept for the analysis.
//   crash/leaks/readable_pages.h: TReadablePages.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TReadablePages {
public:
    // A range within one page is answered from the cache; one that crosses a page boundary
    // is always asked of the system.
    bool Readable(std::uintptr_t address, std::size_t length);
    // Readable, then copied.
    bool Read(std::uintptr_t address, void* buffer, std::size_t length);
    void Clear() { Pages_.clear(); }

private:
    enum : std::uint8_t { kReadable = 1, kUnreadable = 2 };
    std::unordered_map<std::uintptr_t, std::uint8_t> Pages_;
};
