#pragma once

// The report ID: the same fault at the same place always gets the same four digits.
//   crash/report/report_id.h: Crc16Xmodem, ComputeReportId.

#include "crash/symbols/stack_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
std::uint16_t Crc16Xmodem(std::string_view data, std::uint16_t crc = 0);

// Over the exception's class name and then unit, class, procedure and line (decimal) of
// every entry with a line that lies in the first entry's module and thread; four upper-case
// hexadecimal digits.
std::string ComputeReportId(std::string_view exceptionClassName, const TDadeviStackList& stack);
