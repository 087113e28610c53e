#pragma once

// Whether a report run is under way: counted by the run, read by the watchdogs and the
// signal path, which stand below the run.
//   crash/dispatch/run_in_progress.h: TRunInProgress, ReportRunInProgress.

// Alive for the whole of one report run.
struct TRunInProgress {
    TRunInProgress();
    ~TRunInProgress();
    TRunInProgress(const TRunInProgress&) = delete;
    TRunInProgress& operator=(const TRunInProgress&) = delete;
};

// True while a report run is under way (the freeze watchdog holds still meanwhile).
bool ReportRunInProgress();
