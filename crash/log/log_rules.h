#pragma once

// What the report run does with the log file: the duplicate check and count, the version
// rule, and saving a report.
//   crash/log/log_rules.h: CheckDuplicate, DeleteLogOnVersionChange, SaveReportToLog.

#include <string>
#include <string_view>

// Item numbers that the rules read and write.
inline constexpr std::string_view kVersionItem = "1.3";
inline constexpr std::string_view kIdItem = "2.7";
inline constexpr std::string_view kCountItem = "2.8";

// True when the log holds a report with this ID. When counting, that report's count is
// raised by one (a missing or non-numeric count counts as 1) and the log is written. A log
// that cannot be read holds no duplicate; error says why.
bool CheckDuplicate(const std::string& logFileName, std::string_view reportId, bool count,
                    std::string& error);

// Deletes the log when its newest report was made by another version of the program.
// True when it was deleted.
bool DeleteLogOnVersionChange(const std::string& logFileName, std::string_view programVersion);

// Adds the report (keeping maxReports) and writes the log. wholeLog receives the log's
// text when asked for (for sending the whole log). False with error when the log could not
// be read or written; then the file is as it was.
bool SaveReportToLog(const std::string& logFileName, std::string_view report, int maxReports,
                     std::string& error, std::string* wholeLog = nullptr);
