#pragma once

// Start-up and finalisation of the reporter.
//   crash/entry/startup.h: StartReporter, FinaliseReporter.

// The start-up steps in their order; the hooks only when the options leave the reporter
// active. A failing step leaves the reporter inactive and says why on standard error.
void StartReporter();

// The reporter stops: from here on exceptions pass unreported.
void FinaliseReporter();
