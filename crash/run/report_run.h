#pragma once

// The report run: what the reporter does with one dispatched exception, step by step.
//   crash/run/report_run.h: RunReport.

#include "crash/dispatch/dispatcher.h"

// Chooses the options and applies the filters, traces the call stacks, builds the report,
// checks for a duplicate, raises the events, shows the dialog, logs and sends the report,
// and ends or restarts the program when that is asked for. True when the framework's own
// handling shall run afterwards. A failure of the reporter itself ends the run at once,
// recorded with the number of the failing step; the program goes on.
bool RunReport(TReportRun& run);
