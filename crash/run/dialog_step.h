#pragma once

// What the user sees of a report run: the dialog of the run's dialog kind in the windowed
// output mode, the report on standard output in the console mode, and the request for the
// steps to reproduce.
//   crash/run/dialog_step.h: BringMainWindowToFront, PresetUserChoices, ShowDialogStep, ShowDialog,
//   AskReproduceSteps, ExceptionMessageShown.

#include "crash/run/report_run_context.h"

#include <string>

// When a dialog will be shown in a windowed program: its main window comes to the front,
// restored when it was minimised.
void BringMainWindowToFront(TReportRunContext& run);

// Before the first dialog: send is preselected when a delivery is configured, the
// screenshot as SendFlags member 4 says, the clipboard not.
void PresetUserChoices(const TDadeviModuleOptions& options);

// Unless the dialog kind is 0: the action event before, the dialog or the console output
// (unless a handler vetoed it), the action event after. A dialog may ask for another kind,
// shown in the same step, until the kind is 0 or termination is requested.
void ShowDialogStep(TReportRunContext& run);

// Shows one presentation: the message box (kind 1 and any unknown kind), the classic dialog
// (2) or the detailed dialog (3, expanded when the classic dialog's link asked for it).
// Answers the kind to show next (0 when done). A dialog that cannot show itself is recorded
// as eeShowError and the message box shows instead.
int ShowDialog(int kind, TReportRunContext& run, bool expanded = false);

// The filter's custom message when set, else the last exception message.
std::string ExceptionMessageShown();

// When LogFlags member 1 asks for it (windowed program, no duplicate, the report is sent or
// logged): asks for the steps to reproduce and inserts them into the report as "Request".
void AskReproduceSteps(TReportRunContext& run);
