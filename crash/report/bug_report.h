#pragma once

// The bug report: everything one report run knows, written as the report text.
//   crash/report/bug_report.h: TDadeviExceptionDescription, TDadeviReportInput, BuildBugReport.
// The builder takes plain values, so that a report can be made (and tested) without a real
// crash; the report run gathers them from the exception, the threads and the machine.

#include "crash/report/assembler_section.h"
#include "crash/report/call_stack_table.h"
#include "crash/report/cpu_section.h"
#include "crash/report/general_section.h"
#include "crash/report/modules_table.h"
#include "crash/report/processes_list.h"
#include "crash/report/report_settings.h"
#include "crash/symbols/stack_entry.h"

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

struct TDadeviExceptionDescription {
    bool IsObject = true;  // false: something that is no exception object was thrown
    std::string ClassName; // demangled
    std::string Message;
    std::uintptr_t Address = 0; // 0 when there is none
    pid_t ThreadId = 0;
};

struct TDadeviReportInput {
    TDadeviReportSettings Settings;
    TDadeviExceptionDescription Exception;
    std::time_t StartTime = 0;
    std::time_t ExceptionTime = 0;
    // Items of the program, the user, the controls and the machine (CollectSystemItems);
    // the exception's items and the dates are filled in by the builder.
    TDadeviGeneralValues General;
    TDadeviStackList Stack;
    std::vector<TDadeviThreadDescription> Threads;
    TDadeviModuleSnapshot Modules;
    std::vector<TDadeviProcessInfo> Processes;
    TDadeviCodeWindow Code;
    TDadeviLocateCode LocateCode;
    TDadeviRegisters Registers;
    TDadeviMemoryDump Memory;
};

struct TDadeviBugReport {
    std::string Text;
    std::string Id;
};

// The exception's items follow from the input: 2.2 is empty without an address, 2.5 and
// 2.6 name an unknown type and message for a thrown non-object, 2.6 ends with a ".".
TDadeviBugReport BuildBugReport(const TDadeviReportInput& input);
