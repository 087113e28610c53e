#pragma once

// Where a report goes besides the log file: the screenshot that accompanies it, the
// clipboard, and the delivery.
//   crash/run/report_outputs.h: MustBeSent, TakeScreenshotStep, SaveScreenshotStep,
//   CopyReportToClipboard, DeliverReport, WaitForBackgroundDeliveries, DeleteScreenshotFile.

#include "crash/run/report_run_context.h"

// A delivery is configured (MailMode or WebMode), the report is no duplicate, and the user
// chose to send it in the dialog or no dialog was shown.
bool MustBeSent(const TReportRunContext& run);

// The picture of the program's windows, taken right after the exception event when it may
// be sent with the report.
void TakeScreenshotStep(TReportRunContext& run);
// Saved as "Screenshot.png" among the delivery files when the report will be sent with it;
// the picture is released either way.
void SaveScreenshotStep(TReportRunContext& run);

// The report text on the clipboard, when the user ticked the clipboard box.
void CopyReportToClipboard(TReportRunContext& run);

// Sends the report with the delivery methods configured when it must be sent; true when it
// was handed to a background thread (SendFlags member 7, the run in a report thread), which
// then cleans up and applies the burst rule itself.
bool DeliverReport(TReportRunContext& run);
// Waits until the deliveries handed to background threads have ended, at most as long as a
// delivery may wait for a server: the program is about to end, and would end them unsent.
void WaitForBackgroundDeliveries();
// Removes the screenshot file of the delivery.
void DeleteScreenshotFile(const TReportRunContext& run);
