#pragma once

// The options of one report run: which module's options are in force, what a matching
// filter changes, and the report and log settings that follow from them.
//   crash/run/run_options.h: ChooseRunOptions, ApplyExceptionFilter, DialogKindOfFilter
//   (ReportSettingsOf and RunLogFileName: crash/dispatch/run_settings.h).

#include "crash/dispatch/run_settings.h"
#include "crash/options/module_options.h"
#include "crash/report/report_settings.h"
#include "crash/run/report_run_context.h"

#include <string>

// Copies the options in force into the run's working options, with the report settings
// and the log file's name.
void ChooseRunOptions(TReportRunContext& run);

// The dialog kind is DialogKind; the first active filter that fits the exception (when
// filters are on and the exception did not come from a web host) may replace it, set the
// custom message, and decide who handles the exception and what happens after the run.
void ApplyExceptionFilter(TReportRunContext& run);

// The dialog kind a filter's dialog override asks for (fdKeep: the current one).
int DialogKindOfFilter(TDadeviFilterDialog dialog, int current);
