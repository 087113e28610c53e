#pragma once

// The raise-time check: runs in the raising thread for every raised exception, keeps the
// raw stack copy, tells handled from unhandled exceptions, and hands the unhandled ones to
// the dispatcher at once, while their frames are still on the stack.
//   crash/raise/raise_check.h: TRaiseHint, TRaiseRequest, RaiseCheck.

#include "crash/dispatch/handled_cache.h"

#include <cstdint>
#include <typeinfo>
#include <ucontext.h>
#include <unwind.h>

enum class TRaiseHint {
    None,      // classify by the frames that would catch it
    Handled,   // counts as handled; only the raw stack copy is refreshed
    Unhandled, // nothing will catch it (a fault, or the unhandled-exception handler)
};

struct TRaiseRequest {
    const std::type_info* Type = nullptr; // null: not an exception object
    void* Object = nullptr;
    std::uintptr_t Address = 0;      // where it was raised (the raising call instruction)
    std::uintptr_t RaisingFrame = 0; // the raising frame's instruction pointer as the unwinder sees it
    std::uintptr_t StackPointer = 0; // the raising frame's stack pointer
    TRaiseHint Hint = TRaiseHint::None;
    _Unwind_Exception* Unwind = nullptr; // for the search of catching frames
    const ucontext_t* Context = nullptr; // a fault's saved registers
};

// Returns the classification; an unhandled exception has been reported when it returns.
TRaiseClassification RaiseCheck(const TRaiseRequest& request);
