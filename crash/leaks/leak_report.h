#pragma once

// The reporter's side of the leak analysis: the leaks become one EMemoryLeak report, handed to
// the dispatcher with the leaks as its call stack.
//   crash/leaks/leak_report.h: Internal_ResetLeaks, Internal_AddLeak, AddLeakWithTotals, AddLeakNote,
//   Internal_ShowLeaks, LeakReportSink.

#include "crash/leaks/leak_analysis.h"

#include <cstdint>
#include <string>

// Once before the first leak: everything a report run needs is made again, since the
// reporter was finalised before the analysis.
void Internal_ResetLeaks();
// Resolves the leak's stack; a leak whose first procedure has no source line is dropped.
void Internal_AddLeak(const std::string& type, std::uint64_t size, std::uint64_t count,
                      const std::uintptr_t (&stack)[kLeakStackWords]);
// The same, with the leak's totals including the blocks beyond the analysis's limit.
void AddLeakWithTotals(const std::string& type, const TLeakTotals& totals,
                       const std::uintptr_t (&stack)[kLeakStackWords]);
// A name=value line for the report's custom information.
void AddLeakNote(const std::string& name, const std::string& value);
// Reports the leaks kept, if any, through the report run; the report goes to the log file
// and standard output.
void Internal_ShowLeaks();

// The three calls, and failures on standard error (no window is left at the end).
TLeakSink LeakReportSink();
