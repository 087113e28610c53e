#pragma once

// The running processes as the report lists them, read from /proc.
//   crash/report/processes_list.h: TDadeviProcessInfo, ListProcesses, PriorityClassName,
//   ProcessesTable.

#include "crash/report/report_settings.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct TDadeviProcessInfo {
    pid_t ProcessId = 0;
    std::string Name;         // executable file name (the command name when the file is hidden)
    std::string Description;  // the command name
    std::string Version;      // from a versioned file name, else empty
    std::uint64_t Memory = 0; // resident set in bytes
    std::string Priority;     // "Low" ... "Real-Time"
    int Threads = 0;
    std::string Path; // folder of the executable
};

// Every process of /proc in id order; a process that ends while it is read is left out.
std::vector<TDadeviProcessInfo> ListProcesses();

// The priority class of a nice value and scheduling policy.
std::string PriorityClassName(int nice, int policy);

std::string ProcessesTable(const std::vector<TDadeviProcessInfo>& processes,
                           const TDadeviReportSettings& settings);
