#pragma once

// The archive of one delivery: which files go in, under which names.
//   crash/delivery/report_archive.h: BuildReportArchive, SplitList, NameOfItsOwn.

#include "crash/delivery/delivery_job.h"

#include <string>
#include <string_view>
#include <vector>

// Builds "BugReport.zip" of the job's files: the extra files, the log copy (unless
// withoutLogCopy), the screenshot when chosen, the last HTML page when it exists and the
// XML copy when switched on, as DadeviLog_AttachedFilesRequestEvent leaves the list. The
// files to send then hold only the archive; none when no file is left. Returns the
// archive's file name, empty when none was made.
std::string BuildReportArchive(TDeliveryJob& job, bool withoutLogCopy);

// The non-empty items of a list separated by any of the separators, spaces around them
// dropped.
std::vector<std::string> SplitList(std::string_view list, std::string_view separators);

// The file name with a mark of its own before the extension ("BugReport.zip" becomes
// "BugReport-20261213-141502-7F3A.zip"): the time, then random digits, so that copies kept
// or uploaded side by side never replace each other and sort oldest first.
std::string NameOfItsOwn(const std::string& name);
