#pragma once

// The time limit of a report run started by a fault. A fault may come while the allocator's
// lock is held (a corrupted heap aborts inside the allocator), and the run then hangs at
// its first allocation. A watcher thread, started with the reporter, ends such a run: when
// the run has made no progress for the limit, it appends a short report, written without
// allocating or locking, to the log file and ends the process. The next start of the
// program completes that report (crash/log/unresolved_reports.h).
//   crash/watch/run_time_limit.h: StartRunTimeLimit, ArmRunTimeLimit, DisarmRunTimeLimit,
//   NoteRunProgress, AllowRunUntil, kDadeviRunTimeLimitSeconds.

#include <chrono>
#include <cstdint>
#include <sys/types.h>

// Seconds without progress after which a run started by a fault is ended; the environment
// variable DADEVI_RUN_TIME_LIMIT_MS replaces it (tests).
constexpr int kDadeviRunTimeLimitSeconds = 5;

// At start-up, once the options are read: starts the watcher, which prepares the short
// report's texts, buffers and the log file's name before it waits.
void StartRunTimeLimit();

// Signal-safe. A fault of this thread starts a run now; the first arming wins until it is
// disarmed.
void ArmRunTimeLimit(const char* className, const char* message, std::uintptr_t address,
                     std::uintptr_t stackPointer);
// Signal-safe. The run of this thread's fault is over.
void DisarmRunTimeLimit();
// Signal-safe. A step of the run is done.
void NoteRunProgress();
// A delivery of the run talks to a server and has a deadline of its own: until then a
// quiet server is no stuck run. A default time point ends the allowance.
void AllowRunUntil(std::chrono::steady_clock::time_point deadline);

// The watcher's thread id, 0 when it does not run.
pid_t RunTimeLimitThreadId();
