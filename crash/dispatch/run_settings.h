#pragma once

// What follows from a module's options for the report builder and the log file: read by
// the run, and by the start-up and the run's time limit, which stand below it.
//   crash/dispatch/run_settings.h: ReportSettingsOf, RunLogFileName.

#include "crash/options/module_options.h"
#include "crash/report/report_settings.h"

#include <string>

// The options as the report builder and the log file read them. The active controls' items
// are written only by a program with windows.
TDadeviReportSettings ReportSettingsOf(const TDadeviModuleOptions& options, bool windowed);

// The log file of reports of this program under these options.
std::string RunLogFileName(const TDadeviModuleOptions& options);
