#pragma once

// The memory-leak catcher's start and end, as the program's allocation entry points call them.
//   crash/leaks/leak_catcher.h: StartLeakCatcher, ScheduleLeakAnalysis, FinishLeakCatcher.

// After the reporter's start: tracking on when the stored LeakFlags has member 0; with
// member 4, overruns and double releases are reported.
void StartLeakCatcher();

// Called from the executable's own finalisation: puts the analysis behind every library's
// finalisation, where the process has freed all it is going to free.
void ScheduleLeakAnalysis();

// Tracking off, the analysis and its report.
void FinishLeakCatcher();
