/*
 * Applies the report run's rules to the log. Each rule takes the log's lock before Open, so the
 * reports it reads are still the file's when Write replaces it. Items are found by the names
 * GeneralItemName builds from the text table, and the log is written back only when something
 * changed.
 */
#include "crash/log/log_rules.h"

#include "crash/log/log_file.h"
#include "crash/log/log_lock.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A log that is not there holds nothing to lock for; taking its lock would create its folder.
bool logExists(const std::string& logFileName) {
    struct stat info {};
    // Any failure other than ENOENT counts as existing, so the rule goes on and Open reports the
    // reason. lstat does not follow a link, so a dangling link also counts.
    return lstat(logFileName.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

// Every rule that reads the log and writes it again holds the log's lock in between, so
// that two programs reporting at once never write over each other's reports.
bool CheckDuplicate(const std::string& logFileName, std::string_view reportId, bool count,
                    const TDadeviTextTable& texts, std::string& error) {
    if (reportId.empty() || !logExists(logFileName)) return false;
    TLogLock lock;
    // Without counting nothing is written, so the log is only read and needs no lock.
    if (count && !lock.Lock(logFileName, error)) return false;
    TLogFile log;
    if (!log.Open(logFileName)) {
        error = log.Error();
        return false;
    }
    const int index = log.FindByItem(GeneralItemName(giId, texts), reportId);
    if (index < 0) return false;
    const TDadeviItemName countItem = GeneralItemName(giCount, texts);
    if (const std::optional<std::string> stored = log.ReadItem(index, countItem); count && stored) {
        int number = 0;
        const auto [end, failure] = std::from_chars(stored->data(), stored->data() + stored->size(), number);
        // A stored count of "abc", "3x" or "0" is taken as 1 and becomes 2, while "4" becomes 5.
        if (failure != std::errc() || end != stored->data() + stored->size() || number < 1) number = 1;
        log.WriteItem(index, countItem, std::to_string(number + 1));
        // A failed write still leaves the duplicate found: the result is true, with error set.
        if (!log.Write()) error = log.Error();
    }
    return true;
}

bool DeleteLogOnVersionChange(const std::string& logFileName, std::string_view programVersion,
                              const TDadeviTextTable& texts) {
    if (programVersion.empty() || !logExists(logFileName)) return false;
    TLogLock lock;
    std::string ignored;
    // The lock is held across the removal, so no other program can save a report between the
    // version being read and the file being deleted.
    if (!lock.Lock(logFileName, ignored)) return false;
    TLogFile log;
    if (!log.Open(logFileName) || log.Count() == 0) return false;
    const std::string stored =
        log.ReadItem(log.Count() - 1, GeneralItemName(giVersionNumber, texts)).value_or("");
    if (stored.empty() || stored == programVersion) return false;
    // Only the log is removed; the lock file beside it stays.
    return std::remove(logFileName.c_str()) == 0;
}

bool SaveReportToLog(const std::string& logFileName, std::string_view report, int maxReports,
                     std::string& error, std::string* wholeLog) {
    TLogLock lock;
    if (!lock.Lock(logFileName, error)) return false;
    TLogFile log;
    if (!log.Open(logFileName)) {
        error = log.Error();
        return false;
    }
    log.Add(report, maxReports);
    // The text is made once and serves both the write and wholeLog.
    std::string text = log.Text();
    if (!log.Write(text)) {
        error = log.Error();
        return false;
    }
    if (wholeLog != nullptr) *wholeLog = std::move(text);
    return true;
}
