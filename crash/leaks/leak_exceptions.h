#pragma once

// The exception classes of the memory-leak catcher.
//   crash/leaks/leak_exceptions.h: EMemoryLeak, EMemoryOverrun, EMultiFree.

#include <stdexcept>
#include <string>

class EMemoryLeak : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EMemoryOverrun : public EMemoryLeak {
public:
    using EMemoryLeak::EMemoryLeak;
};

class EMultiFree : public EMemoryLeak {
public:
    using EMemoryLeak::EMemoryLeak;
};
