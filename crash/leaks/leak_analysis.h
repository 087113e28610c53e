#pragma once

// The end-of-process analysis of the blocks still alive: purged, cut to the first 1,025,
// their stacks cleaned, equal leaks counted, sons merged, reported and, when asked, released.
//   crash/leaks/leak_analysis.h: TLeakSink, AnalyseLeaks, LeakStepFailureText.

#include "crash/leaks/leak_block.h"
#include "crash/leaks/live_list.h"

#include <cstdint>
#include <functional>
#include <string>

// The reporter's side of the analysis, called in this order.
struct TLeakSink {
    std::function<void()> ResetLeaks;
    std::function<void(const std::string& type, std::uint64_t size, std::uint64_t count,
                       const std::uintptr_t (&stack)[kLeakStackWords])>
        AddLeak;
    std::function<void()> ShowLeaks;
    // A step failed: the text names it.
    std::function<void(const std::string& text)> StepFailed;
};

// Holds the list's lock throughout; tracking must be off. At most this many blocks are looked at.
inline constexpr int kLeakAnalysisLimit = 1025;
void AnalyseLeaks(TLiveList& list, std::uint8_t leakFlags, const TLeakSink& sink);

// "Error in DLeaks \"STEP\" section."
std::string LeakStepFailureText(const std::string& step);
