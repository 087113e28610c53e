#pragma once

// The process's mappings read from /proc/self/maps with raw system calls and a fixed
// buffer, so that it is signal-safe and allocates nothing.

#include <cstddef>
#include <cstdint>

struct TMapping {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;
    bool Readable = false;
    bool Executable = false;
};

// Calls visit for each mapping in address order until it returns false. False when the
// file could not be read.
bool ReadMemoryMap(bool (*visit)(const TMapping& mapping, void* context), void* context);

// One line of /proc/self/maps ("begin-end perms offset dev inode     path"), parsed in place.
struct TMapsLine {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;
    const char* Path = nullptr; // into the line; null for an anonymous mapping
    std::size_t PathLength = 0;
};
// Signal-safe. False when the line does not start with an address range.
bool ParseMapsLine(const char* line, std::size_t length, TMapsLine& parsed);

// The full file name of the file mapped at address (the module that holds it), cut to fit
// size with its terminating zero. False when the address is in no file's mapping.
bool MappedFileOf(std::uintptr_t address, char* path, std::size_t size);
