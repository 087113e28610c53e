#pragma once

// Short reports in the log file, written by a run that could not finish (a fault with the
// allocator's lock held): their call stack holds return addresses with the file of each
// one's module and the offset there. The next start of the program resolves them through
// the modules it has loaded itself and puts a whole call stack table in their place.
//   crash/log/unresolved_reports.h: kDadeviUnresolvedStatus, kDadeviResolvedStatus,
//   UnresolvedMarkerOf, CompleteUnresolvedReports.

#include "crash/report/report_settings.h"

#include <string>
#include <string_view>

class TDadeviModulesList;

// The status item of a short report until a start of the program resolves it.
inline constexpr std::string_view kDadeviUnresolvedStatus = "Unresolved";
inline constexpr std::string_view kDadeviResolvedStatus = "New";

// The file beside the log that says it holds short reports.
std::string UnresolvedMarkerOf(const std::string& logFileName);

// When the marker is there, resolves the short reports of the log and rewrites it; the
// marker goes once the log is written. False when nothing was done.
bool CompleteUnresolvedReports(const std::string& logFileName, const TDadeviReportSettings& settings,
                               TDadeviModulesList& modules);
