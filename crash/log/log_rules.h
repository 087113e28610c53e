#pragma once

// What the report run does with the log file: the duplicate check and count, the version
// rule, and saving a report.
//   crash/log/log_rules.h: CheckDuplicate, DeleteLogOnVersionChange, SaveReportToLog.
// The rules find the items they read by their group's title and name in the text table
// (texts): a switched-off item renumbers the items after it, in the report being made and
// in the stored ones alike. A rule whose item a report lacks leaves that report alone.

#include "crash/report/text_table.h"

#include <string>
#include <string_view>

// True when the log holds a report with this ID. When counting, that report's count is
// raised by one (a missing or non-numeric count counts as 1; a report without a count
// stays as it is) and the log is written. Reports without an ID match nothing. A log that
// cannot be read holds no duplicate; error says why.
bool CheckDuplicate(const std::string& logFileName, std::string_view reportId, bool count,
                    const TDadeviTextTable& texts, std::string& error);

// Deletes the log when its newest report was made by another version of the program. A
// version that is not known on either side (the item switched off or empty) never deletes
// the stored reports. True when the log was deleted.
bool DeleteLogOnVersionChange(const std::string& logFileName, std::string_view programVersion,
                              const TDadeviTextTable& texts);

// Adds the report (keeping maxReports) and writes the log. wholeLog receives the log's
// text when asked for (for sending the whole log). False with error when the log could not
// be read or written; then the file is as it was.
bool SaveReportToLog(const std::string& logFileName, std::string_view report, int maxReports,
                     std::string& error, std::string* wholeLog = nullptr);
