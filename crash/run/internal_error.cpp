/*
 * Writes each internal failure as one [ERROR] line on standard error and keeps the last step
 * number in an atomic, which LastInternalErrorStep reads.
 */
#include "crash/run/internal_error.h"

#include "crash/report/report_format.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> lastStep{0};
}

std::string InternalErrorLine(int step, std::uintptr_t exceptionAddress, std::string_view message) {
    return "[ERROR] - Step: " + std::to_string(step) + " - Address: " + FormatAddress(exceptionAddress) +
           " - Message: \"" + std::string(message.empty() ? "General internal error." : message) + "\"";
}

void RecordInternalError(int step, std::uintptr_t exceptionAddress, std::string_view message) {
    // The step is stored before the line is written.
    lastStep.store(step);
    std::fprintf(stderr, "%s\n", InternalErrorLine(step, exceptionAddress, message).c_str());
    std::fflush(stderr);
}

int LastInternalErrorStep() {
    return lastStep.load();
}
