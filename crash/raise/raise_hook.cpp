#include "crash/raise/raise_hook.h"

#include "crash/dispatch/cxx_exception_header.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/raise/raise_check.h"
#include "crash/threads/thread_state.h"

namespace {

// The address of the call instruction that returns to returnAddress: the raise site as a
// person reads it (a call of a routine that never returns may be the last instruction of
// its function, so the return address can lie in the next one).
std::uintptr_t callInstructionBefore(std::uintptr_t returnAddress) {
    const auto* code = reinterpret_cast<const unsigned char*>(returnAddress);
    if (code[-5] == 0xE8) return returnAddress - 5;                     // call rel32
    if (code[-6] == 0xFF && code[-5] == 0x15) return returnAddress - 6; // call [rip + disp32]
    return returnAddress - 1;
}

} // namespace

void NoteThrowSite(std::uintptr_t returnAddress, std::uintptr_t stackPointer) {
    TThreadState& me = ThisThread();
    me.PendingThrowAddress = returnAddress;
    me.PendingThrowStack = stackPointer;
    me.CheckedRethrow = nullptr;
}

void OnUnwinderRaise(_Unwind_Exception* exception, std::uintptr_t callerAddress, std::uintptr_t callerStack) {
    TThreadState& me = ThisThread();
    // The unwinder's own raise of a rethrow already checked, from inside the unwinder: its
    // place and frames are the unwinder's, not the program's.
    if (me.CheckedRethrow == exception) {
        me.CheckedRethrow = nullptr;
        return;
    }
    TRaiseRequest request;
    if (me.PendingThrowAddress != 0) {
        request.RaisingFrame = me.PendingThrowAddress;
        request.StackPointer = me.PendingThrowStack;
        me.PendingThrowAddress = 0;
    } else {
        request.RaisingFrame = callerAddress;
        request.StackPointer = callerStack;
    }
    if (!Reporter().Active.load(std::memory_order_relaxed)) return;
    request.Address = callInstructionBefore(request.RaisingFrame);
    const cxx_abi::Thrown thrown = cxx_abi::CxxExceptionOf(exception);
    request.Type = thrown.Type;
    request.Object = thrown.Object;
    request.Unwind = exception;
    RaiseCheck(request);
}

void OnUnwinderRethrow(_Unwind_Exception* exception, std::uintptr_t callerAddress,
                       std::uintptr_t callerStack) {
    OnUnwinderRaise(exception, callerAddress, callerStack);
    ThisThread().CheckedRethrow = exception;
}
