/*
 * Keeps the newest BurstCount report times and requests termination with BurstAction when they all
 * fall within BurstMinutes. NoteReportTime fills the list in the reporter state that
 * ApplyBurstRule reads.
 */
#include "crash/run/burst_rule.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/run/termination.h"

void NoteReportTime(std::deque<std::time_t>& times, const TDadeviModuleOptions& options, std::time_t now) {
    if (options.BurstAction == 0) return;
    times.push_back(now);
    // The max with 1 keeps at least the newest time even when BurstCount is 0 or negative.
    while (static_cast<long>(times.size()) > std::max(options.BurstCount, 1))
        times.pop_front();
}

bool BurstReached(const std::deque<std::time_t>& times, const TDadeviModuleOptions& options) {
    // Worked example: BurstCount 3 and BurstMinutes 2 with times 100, 150 and 210. The span is
    // 110, which is within 120, so the burst is reached.
    return options.BurstAction != 0 && options.BurstCount >= 1 &&
           static_cast<long>(times.size()) == options.BurstCount &&
           times.back() - times.front() <= static_cast<std::time_t>(options.BurstMinutes) * 60;
}

void ApplyBurstRule(TDadeviModuleOptionsEx& options) {
    if (BurstReached(Reporter().BurstTimes, options))
        RequestTermination(options, static_cast<TDadeviFilterAction>(options.BurstAction));
}
