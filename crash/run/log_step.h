#pragma once

// What a report run does with the log file of reports: the duplicate check, the version
// rule and saving the report, with their events.
//   crash/run/log_step.h: CheckForDuplicate, RecheckDuplicateAfterEvent, ApplyVersionRule,
//   SaveReportStep.

#include "crash/dispatch/exception_record.h"
#include "crash/run/report_run_context.h"

// With LogFlags member 0: the report is a duplicate when the log holds one with the same
// ID; counting raises that report's count. A log that cannot be read is recorded
// (eeLogError) and holds no duplicate.
void CheckForDuplicate(TReportRunContext& run, bool count);

// The check without counting that follows every event (a handler may have changed the
// report or the options).
void RecheckDuplicateAfterEvent(TDadeviExceptionRecord& record);

// With LogFlags member 2: the log goes when its newest report names another version.
void ApplyVersionRule(TReportRunContext& run);

// Action event 2, the report added to the log (unless it is a duplicate) and the log
// written, action event 3. A failure records eeLogError; whenever the save did not happen
// (failure or veto) the error event may ask for another try.
void SaveReportStep(TReportRunContext& run);
