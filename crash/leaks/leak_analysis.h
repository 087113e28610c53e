#pragma once

// The end-of-process analysis of the blocks still alive: purged, cut to the first 1,025,
// their stacks cleaned, equal leaks counted, sons merged, reported and, when asked, released.
//   crash/leaks/leak_analysis.h: TLeakTotals, TLeakSink, AnalyseLeaks, LeakStepFailureText.

#include "crash/leaks/leak_block.h"
#include "crash/leaks/live_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

// One leak's size and count as analysed, and with the blocks of the same place beyond the limit.
struct TLeakTotals {
    std::uint64_t Size;
    std::uint64_t Count;
    std::uint64_t AllSize;
    std::uint64_t AllCount;
};

// The reporter's side of the analysis, called in this order.
struct TLeakSink {
    std::function<void()> ResetLeaks;
    // After ResetLeaks: a line for the report besides the leaks (what was left out, what was
    // not released).
    std::function<void(const std::string& name, const std::string& value)> Note;
    std::function<void(const std::string& type, const TLeakTotals& totals,
                       const std::uintptr_t (&stack)[kLeakStackWords])>
        AddLeak;
    std::function<void()> ShowLeaks;
    // A thread of the reporter's own, which never uses the program's blocks.
    std::function<bool(pid_t thread)> OwnThread;
    // A step failed: the text names it.
    std::function<void(const std::string& text)> StepFailed;
};

// Holds the list's lock throughout; tracking must be off. At most this many blocks are looked at.
inline constexpr int kLeakAnalysisLimit = 1025;
void AnalyseLeaks(TLiveList& list, std::uint8_t leakFlags, const TLeakSink& sink);

// "Error in DLeaks \"STEP\" section."
std::string LeakStepFailureText(const std::string& step);
