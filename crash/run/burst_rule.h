#pragma once

// The burst rule: too many reports in too short a time end (or restart) the program.
//   crash/run/burst_rule.h: NoteReportTime, BurstReached, ApplyBurstRule.

#include "crash/options/module_options.h"

#include <ctime>
#include <deque>

// Adds the time of this run to the list of report times (when BurstAction is not 0),
// keeping the newest BurstCount.
void NoteReportTime(std::deque<std::time_t>& times, const TDadeviModuleOptions& options, std::time_t now);

// True when the list holds BurstCount times and the newest is at most BurstMinutes after
// the oldest.
bool BurstReached(const std::deque<std::time_t>& times, const TDadeviModuleOptions& options);

// Requests termination with BurstAction when the burst is reached.
void ApplyBurstRule(TDadeviModuleOptionsEx& options);
