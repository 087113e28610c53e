#pragma once

// Which frames of the raising thread would catch an exception: the unwinder's search phase,
// run ahead of the real one. Each frame's personality routine (found through its frame
// description) is asked with _UA_SEARCH_PHASE, exactly as the unwinder will ask it.
//   crash/raise/handler_search.h: SearchHandlers.

#include "crash/dispatch/handled_cache.h"

#include <cstdint>
#include <unwind.h>

// Walks outwards from the frame whose instruction pointer is raisingFrame (frames inside
// the reporter are skipped). A frame that would call std::terminate (a noexcept boundary)
// ends the walk: nothing beyond it can catch. threadStartRoutine is the start routine of a
// framework thread (0 for others): a first catching frame there makes TopOfThread.
// Found is false when the raising frame was never met (the result then says nothing).
struct THandlerSearch {
    bool Found = false;
    TRaiseClassification Result;
};

THandlerSearch SearchHandlers(_Unwind_Exception* exception, std::uintptr_t raisingFrame,
                              std::uintptr_t threadStartRoutine);
