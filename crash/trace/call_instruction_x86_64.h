#pragma once

// Recognising the call instruction that a return address returns from, on x86-64.

#include "crash/trace/trace.h"

#include <cstdint>

struct TCallSite {
    std::uintptr_t Address = 0;        // the call instruction
    std::uintptr_t RelativeTarget = 0; // the destination of a relative call, else 0
};

// Whether the bytes just before returnAddress, inside executable code, are one of the forms
// of call rel32 or call r/m64 (with segment, notrack, bnd and REX prefixes). Signal-safe.
bool FindCallBefore(const TDadeviCodeMap& code, std::uintptr_t returnAddress, TCallSite& site);

// Follows a relative call's target through jump stubs (import stubs, thunks) to the function
// it reaches; 0 when that is not readable code or itself starts with a relative call.
// Signal-safe.
std::uintptr_t FollowCallTarget(const TDadeviCodeMap& code, std::uintptr_t target);
