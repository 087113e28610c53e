#pragma once

// The call stacks of a report run: the raising thread's, those of the other threads chosen
// for tracing, and the threads held still for the rest of the run.
//   crash/run/run_call_stacks.h: TraceRaisingThread, TraceOtherThreads, PauseOtherThreads,
//   IsReporterThread.

#include "crash/run/report_run_context.h"

#include <sys/types.h>

// From the stack the raise-time check kept when there is one (a trace taken earlier, the
// fault's registers, the live stack the raising thread waits on, or the raw stack copy of
// its raise), and the report ID computed from it.
void TraceRaisingThread(TReportRunContext& run);

// Each other thread of the kind StackFlags selects (framework threads, plain threads) is
// stopped for a moment, its stack traced from its registers, and resumed.
void TraceOtherThreads(TReportRunContext& run);

// Holds the threads that ThreadFlags selects until the run ends: never the raising thread,
// never the reporter's own threads, and not the main thread when ThreadFlags member 1 says so.
void PauseOtherThreads(TReportRunContext& run);

// The report thread and the freeze watchdog: never traced, never held.
bool IsReporterThread(pid_t threadId);
