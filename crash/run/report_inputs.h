#pragma once

// What the report of a run is built from: the exception, the threads' call stacks, the
// program, the machine, the windows, the code and the registers at the exception address.
//   crash/run/report_inputs.h: ExceptionDescriptionOf, ReportTypeName, RefreshModulesAndProcesses,
//   BuildReportText, ProcessStartTime, ProgramVersion.

#include "crash/report/bug_report.h"
#include "crash/run/report_run_context.h"

#include <ctime>
#include <string>

TDadeviExceptionDescription ExceptionDescriptionOf(const TReportRunContext& run);

// The class name that item 2.5 shows and the report ID starts from.
std::string ReportTypeName(const TDadeviExceptionDescription& exception);

// The loaded modules and the running processes, when LogFlags asks for their sections.
void RefreshModulesAndProcesses(TReportRunContext& run);

// Builds the report text into the run's exception record (and the report ID from it).
void BuildReportText(TReportRunContext& run);

// When the process (and with it the reporter) started.
std::time_t ProcessStartTime();

// The program's version as the build stored it in the program file, else as the application
// object states it; empty when neither says or it is "0.0.0.0".
std::string ProgramVersion();
