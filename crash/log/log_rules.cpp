#include "crash/log/log_rules.h"

#include "crash/log/log_file.h"

#include <charconv>
#include <cstdio>

bool CheckDuplicate(const std::string& logFileName, std::string_view reportId, bool count,
                    const TDadeviTextTable& texts, std::string& error) {
    if (reportId.empty()) return false;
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
        if (failure != std::errc() || end != stored->data() + stored->size() || number < 1) number = 1;
        log.WriteItem(index, countItem, std::to_string(number + 1));
        if (!log.Write()) error = log.Error();
    }
    return true;
}

bool DeleteLogOnVersionChange(const std::string& logFileName, std::string_view programVersion,
                              const TDadeviTextTable& texts) {
    if (programVersion.empty()) return false;
    TLogFile log;
    if (!log.Open(logFileName) || log.Count() == 0) return false;
    const std::string stored =
        log.ReadItem(log.Count() - 1, GeneralItemName(giVersionNumber, texts)).value_or("");
    if (stored.empty() || stored == programVersion) return false;
    return std::remove(logFileName.c_str()) == 0;
}

bool SaveReportToLog(const std::string& logFileName, std::string_view report, int maxReports,
                     std::string& error, std::string* wholeLog) {
    TLogFile log;
    if (!log.Open(logFileName)) {
        error = log.Error();
        return false;
    }
    log.Add(report, maxReports);
    if (wholeLog != nullptr) *wholeLog = log.Text();
    if (!log.Write()) {
        error = log.Error();
        return false;
    }
    return true;
}
