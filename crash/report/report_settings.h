#pragma once

// The options that shape a report and its log file, as plain values.
//   crash/report/report_settings.h: TDadeviReportSettings, TDadeviLogFlag, TDadeviSendFlag.
// The report run copies them from the options in force; tests set them directly.

#include "crash/report/text_table.h"

#include <cstdint>
#include <string>

// Bits of LogFlags.
enum TDadeviLogFlag : unsigned {
    lfCountDuplicates = 0,
    lfAskReproduceSteps = 1,
    lfDeleteOnVersionChange = 2,
    lfComputerNameInFileName = 3,
    lfModulesAndProcesses = 4,
    lfAssemblerAndCpu = 5,
};

// Bits of SendFlags that the report files use.
enum TDadeviSendFlag : unsigned {
    sfSendWholeLog = 2,
    sfSendXmlCopy = 3,
    sfSendScreenshot = 4,
    sfScreenshotForegroundOnly = 5,
    sfSendLastHtmlPage = 6,
    sfTimeInAttachmentNames = 8,
    sfComputerInAttachmentNames = 9,
};

// Bits of StackFlags that the call stack table uses.
enum TDadeviStackShowFlag : unsigned {
    ssShowProcedureEntries = 0, // entries of kind 2
    ssShowUnitEntries = 1,      // entries of kind 3
};

struct TDadeviReportSettings {
    std::uint32_t LogFlags = (1u << lfModulesAndProcesses) | (1u << lfAssemblerAndCpu);
    std::uint32_t StackFlags = 0x0F;
    std::uint64_t GeneralItems = (std::uint64_t{1} << 48) - 1;
    std::uint16_t SendFlags = 81;
    int LogMaxReports = 32;
    std::string LogLocation;
    TDadeviTextTable Texts;

    bool LogFlag(TDadeviLogFlag flag) const { return (LogFlags >> flag) & 1u; }
    bool SendFlag(TDadeviSendFlag flag) const { return (SendFlags >> flag) & 1u; }
    bool StackFlag(TDadeviStackShowFlag flag) const { return (StackFlags >> flag) & 1u; }
    std::string_view Text(std::size_t index) const { return DadeviText(Texts, index); }
};
