/*
 * Builds the report ID as one running CRC-16, first over the exception class name and then over
 * the unit, class, procedure and line of every line entry that matches the first entry's thread,
 * leak flag, raising flag and module. The result depends on the order of the fields and of the
 * entries.
 */
#include "crash/report/report_id.h"

#include "crash/symbols/module_info.h"

#include <cstdio>

std::uint16_t Crc16Xmodem(std::string_view data, std::uint16_t crc) {
    for (const char c : data) {
        // Each byte goes into the high byte and is shifted out top bit first, eight times; 0x1021
        // is fed back whenever a set top bit falls off.
        crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::string ComputeReportId(std::string_view exceptionClassName, const TDadeviStackList& stack) {
    std::uint16_t crc = Crc16Xmodem(exceptionClassName);
    if (!stack.empty()) {
        const TDadeviStackEntry& first = stack.front();
        // An entry without a module counts as an empty module name, so it matches only a first
        // entry that also has no module.
        const std::string firstModule = first.Module ? first.Module->FileName : std::string();
        // Only the raising thread's own entries: the other threads' stacks differ from run to run.
        for (const TDadeviStackEntry& entry : stack) {
            if (entry.Kind != ekLine || entry.ThreadId != first.ThreadId || entry.Leak != first.Leak ||
                entry.RaisingThread != first.RaisingThread)
                continue;
            if ((entry.Module ? entry.Module->FileName : std::string()) != firstModule) continue;
            crc = Crc16Xmodem(entry.Unit, crc);
            crc = Crc16Xmodem(entry.ClassName, crc);
            crc = Crc16Xmodem(entry.Procedure, crc);
            crc = Crc16Xmodem(std::to_string(entry.Line), crc);
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04X", crc);
    return text;
}
