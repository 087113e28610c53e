#pragma once

// The C++ runtime's exception header as the Itanium C++ ABI lays it out in front of every
// thrown object, and the two ways to reach the thrown object from it.
//   crash/dispatch/cxx_exception_header.h: cxx_abi::ExceptionHeader, HeaderOf, CxxExceptionOf,
//   __cxa_get_globals.

#include <cstdint>
#include <exception>
#include <typeinfo>
#include <unwind.h>

namespace cxx_abi {

struct ExceptionHeader {
    std::type_info* exceptionType;
    void (*exceptionDestructor)(void*);
    void (*unexpectedHandler)();
    std::terminate_handler terminateHandler;
    ExceptionHeader* nextException;
    int handlerCount;
    int handlerSwitchValue;
    const unsigned char* actionRecord;
    const unsigned char* languageSpecificData;
    _Unwind_Ptr catchTemp;
    void* adjustedPtr;
    _Unwind_Exception unwindHeader;
};

// A rethrown std::exception_ptr travels in a dependent header whose first word points to
// the primary thrown object; the rest has the layout above.
struct DependentHeader {
    void* primaryException;
};

struct Globals {
    ExceptionHeader* caughtExceptions;
    unsigned int uncaughtExceptions;
};

constexpr std::uint64_t kPrimaryClass = 0x474e5543432b2b00ULL;   // "GNUCC++\0"
constexpr std::uint64_t kDependentClass = 0x474e5543432b2b01ULL; // "GNUCC++\1"

inline ExceptionHeader* HeaderOf(_Unwind_Exception* unwind) {
    return reinterpret_cast<ExceptionHeader*>(unwind + 1) - 1;
}

struct Thrown {
    const std::type_info* Type = nullptr;
    void* Object = nullptr;
};

// The thrown object behind an unwinder exception; empty for a foreign (non-C++) one.
inline Thrown CxxExceptionOf(_Unwind_Exception* unwind) {
    if (!unwind) return {};
    if (unwind->exception_class == kPrimaryClass) return {HeaderOf(unwind)->exceptionType, unwind + 1};
    if (unwind->exception_class == kDependentClass) {
        void* primary = reinterpret_cast<DependentHeader*>(HeaderOf(unwind))->primaryException;
        return {(reinterpret_cast<ExceptionHeader*>(primary) - 1)->exceptionType, primary};
    }
    return {};
}

} // namespace cxx_abi

extern "C" cxx_abi::Globals* __cxa_get_globals() noexcept;
