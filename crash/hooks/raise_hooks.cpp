// The raise hooks: the C++ runtime's throw and rethrow and the unwinder's raise entry points,
// defined in the executable so that every module's calls reach them first. Each notes what
// the reporter needs and forwards to the real routine found after the executable.

#include "crash/raise/raise_hook.h"

#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <typeinfo>
#include <unwind.h>

namespace {

template <typename Function> Function nextDefinition(std::atomic<Function>& cache, const char* name) {
    Function found = cache.load(std::memory_order_acquire);
    if (!found) {
        found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cache.store(found, std::memory_order_release);
    }
    return found;
}

// The caller's stack pointer: just above this frame's return address.
inline std::uintptr_t callerStack(void* frame) {
    return reinterpret_cast<std::uintptr_t>(frame) + 2 * sizeof(void*);
}

using Throw = void (*)(void*, std::type_info*, void (*)(void*));
using Rethrow = void (*)();
using Raise = _Unwind_Reason_Code (*)(_Unwind_Exception*);

std::atomic<Throw> realThrow;
std::atomic<Rethrow> realRethrow;
std::atomic<Raise> realRaise;
std::atomic<Raise> realResumeOrRethrow;

} // namespace

extern "C" {

[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    NoteThrowSite(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                  callerStack(__builtin_frame_address(0)));
    nextDefinition(realThrow, "__cxa_throw")(object, type, destructor);
    __builtin_unreachable();
}

[[noreturn]] void __cxa_rethrow() {
    NoteThrowSite(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                  callerStack(__builtin_frame_address(0)));
    nextDefinition(realRethrow, "__cxa_rethrow")();
    __builtin_unreachable();
}

_Unwind_Reason_Code _Unwind_RaiseException(_Unwind_Exception* exception) {
    OnUnwinderRaise(exception, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                    callerStack(__builtin_frame_address(0)));
    return nextDefinition(realRaise, "_Unwind_RaiseException")(exception);
}

// A rethrow of a caught exception reaches the unwinder here; a forced unwinding (thread
// cancellation) continues here too and is no raise.
_Unwind_Reason_Code _Unwind_Resume_or_Rethrow(_Unwind_Exception* exception) {
    if (exception->private_1 == 0)
        OnUnwinderRethrow(exception, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                          callerStack(__builtin_frame_address(0)));
    return nextDefinition(realResumeOrRethrow, "_Unwind_Resume_or_Rethrow")(exception);
}
}
