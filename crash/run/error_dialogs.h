#pragma once

// The classic and the detailed dialog for a report run: what the run tells them, and what
// the user's answers change in the run (the choices, the report text, the stored address,
// a termination request).
//   crash/run/error_dialogs.h: TDialogOutcome, ShowClassicDialog, ShowDetailedDialog,
//   SendingOffered, TerminationOffered, InsertReproduceText.

#include "crash/run/report_run_context.h"

#include <string>

enum class TDialogOutcome { Done, DetailsAsked, NotShown };

// Send controls show when DialogFlags member 7 offers sending, a delivery is configured and
// the report is no duplicate.
bool SendingOffered(const TDadeviModuleOptions& options);
// The terminate or restart control shows when TerminateChoice is not 0 and more report runs
// than TerminateOfferThreshold happened in this process.
bool TerminationOffered(const TDadeviModuleOptions& options);

TDialogOutcome ShowClassicDialog(TReportRunContext& run);
// expanded: the classic dialog's link asked for it.
TDialogOutcome ShowDetailedDialog(TReportRunContext& run, bool expanded);

// What the user was doing, as the group "Request" of the report.
void InsertReproduceText(TReportRunContext& run, const std::string& text);
