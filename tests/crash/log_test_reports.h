#pragma once

// Small but complete reports for the log file tests, told apart by their number.

#include "crash/report/bug_report.h"

#include <string>

// generalItems: the switches of the general items (all on by default).
inline std::string TestReport(int number, const std::string& version = "1.0.0.0",
                              std::uint64_t generalItems = TDadeviReportSettings{}.GeneralItems) {
    TDadeviReportInput input;
    input.Settings.LogFlags = 0;
    input.Settings.GeneralItems = generalItems;
    input.Exception.ClassName = "EReport" + std::to_string(number);
    input.Exception.Message = "Report number " + std::to_string(number);
    input.StartTime = 1717416000;
    input.ExceptionTime = 1717416000 + number;
    input.General[giVersionNumber] = version;
    return BuildBugReport(input).Text;
}

// The number a report of TestReport carries, -1 when it is none of them.
inline int TestReportNumber(const std::string& report) {
    const std::size_t at = report.find("EReport");
    if (at == std::string::npos) return -1;
    return std::stoi(report.substr(at + 7));
}
