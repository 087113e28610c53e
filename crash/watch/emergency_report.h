#pragma once

// The short report of a run that could not finish: written with system calls only, into
// buffers prepared at start-up, so that it needs neither the allocator nor any lock. It
// holds the program, the exception's class, message and address, and the fault thread's
// return addresses, each with the file of its module and its offset there; the next start
// resolves them (crash/log/unresolved_reports.h).
//   crash/watch/emergency_report.h: TEmergencyFault, PrepareEmergencyReport,
//   WriteEmergencyReport, CopyText.

#include "crash/report/report_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct TEmergencyFault {
    char ClassName[128] = {};
    char Message[256] = {};
    std::uintptr_t Address = 0;
    std::uintptr_t StackPointer = 0;
    pid_t ThreadId = 0;
};

// Signal-safe: copies a C string, cut to the buffer.
void CopyText(char* target, std::size_t size, const char* text);

// At start-up: the log file (empty: no log), the texts of the report's titles and the
// program's file.
void PrepareEmergencyReport(const std::string& logFileName, const TDadeviReportSettings& settings,
                            const std::string& programFile);

// Signal-safe. Scans the fault thread's stack from the fault's stack pointer and appends
// the short report to the log file. The marker file beside the log tells the next start
// that the log holds a report to complete.
void WriteEmergencyReport(const TEmergencyFault& fault);
