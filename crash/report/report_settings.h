#pragma once

// The options that shape a report and its log file, as plain values.
//   crash/report/report_settings.h: TDadeviReportSettings.
// The report run copies them from the options in force; tests set them directly.

#include "crash/options/option_bits.h"
#include "crash/report/text_table.h"

#include <cstdint>
#include <string>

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
    bool StackFlag(TDadeviStackFlag flag) const { return (StackFlags >> flag) & 1u; }
    std::string_view Text(std::size_t index) const { return DadeviText(Texts, index); }
};
