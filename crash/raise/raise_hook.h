#pragma once

// What the executable's raise hooks hand to the reporter.
//   crash/raise/raise_hook.h: NoteThrowSite, OnUnwinderRaise.

#include <cstdint>
#include <unwind.h>

// A throw (or rethrow) statement at this return address, with this stack pointer, is about
// to raise its exception through the unwinder.
void NoteThrowSite(std::uintptr_t returnAddress, std::uintptr_t stackPointer);

// The unwinder is asked to raise an exception; the caller's return address and stack pointer
// stand for the raise site when no throw statement was noted just before.
void OnUnwinderRaise(_Unwind_Exception* exception, std::uintptr_t callerAddress, std::uintptr_t callerStack);

// The unwinder is asked to raise a caught exception again. It is checked here, where the
// rethrow's place is known; the raise the unwinder makes for it next is not checked again.
void OnUnwinderRethrow(_Unwind_Exception* exception, std::uintptr_t callerAddress,
                       std::uintptr_t callerStack);
