/*
 * Counts live TRunInProgress objects atomically, so nested or overlapping runs keep the count
 * above zero.
 */
#include "crash/dispatch/run_in_progress.h"

#include <atomic>

namespace {

std::atomic<int> runsInProgress{0};

} // namespace

TRunInProgress::TRunInProgress() {
    ++runsInProgress;
}

TRunInProgress::~TRunInProgress() {
    --runsInProgress;
}

bool ReportRunInProgress() {
    return runsInProgress.load() > 0;
}
