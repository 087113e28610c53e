#pragma once

// Reading memory that may not be there. Signal-safe: one system call, no fault possible.

#include <cstddef>
#include <cstdint>

// Copies length bytes from address; false when any of them is unreadable.
bool ReadMemory(std::uintptr_t address, void* buffer, std::size_t length);
