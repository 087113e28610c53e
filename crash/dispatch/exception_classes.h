#pragma once

// Exception classes of the reporter's own: the silent EAbort, and the classes that
// operating-system faults (signals) become.
//   crash/dispatch/exception_classes.h: EAbort, EExternal and its descendants.

#include <cstddef>
#include <cstdint>
#include <exception>

// Ends an operation without an error: never reported.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// A fault raised by the processor or the system (a signal). The message is kept in the
// object so that it can be built in a signal handler without allocating.
class EExternal : public std::exception {
public:
    EExternal(int signal, int code, std::uintptr_t faultAddress, const char* message);
    const char* what() const noexcept override { return Message_; }

    // Room for a message that names a module by its full file name.
    static constexpr std::size_t kMessageSize = 4096 + 256;

    int Signal = 0;
    int Code = 0;                    // si_code of the signal
    std::uintptr_t FaultAddress = 0; // the memory address of a fault, 0 when none

private:
    char Message_[kMessageSize];
};

class EAccessViolation : public EExternal {
    using EExternal::EExternal;
};
class EStackOverflow : public EExternal {
    using EExternal::EExternal;
};
class EBusError : public EExternal {
    using EExternal::EExternal;
};
class EIntError : public EExternal {
    using EExternal::EExternal;
};
class EDivByZero : public EIntError {
    using EIntError::EIntError;
};
class EIntOverflow : public EIntError {
    using EIntError::EIntError;
};
class EMathError : public EExternal {
    using EExternal::EExternal;
};
class EZeroDivide : public EMathError {
    using EMathError::EMathError;
};
class EOverflow : public EMathError {
    using EMathError::EMathError;
};
class EUnderflow : public EMathError {
    using EMathError::EMathError;
};
class EInvalidOp : public EMathError {
    using EMathError::EMathError;
};
class EPrivilege : public EExternal {
    using EExternal::EExternal;
};
class EIllegalInstruction : public EExternal {
    using EExternal::EExternal;
};
class EProgramAbort : public EExternal {
    using EExternal::EExternal;
};
