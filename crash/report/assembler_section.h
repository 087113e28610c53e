#pragma once

// The assembler section of a report: the machine code around the exception address in
// Intel syntax, with the source location of each stretch of instructions.
//   crash/report/assembler_section.h: TDadeviCodeWindow, TDadeviLocateCode, AssemblerListing,
//   AssemblerSection.

#include "crash/symbols/stack_entry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Code bytes copied from the process around an address; Bytes[0] lies at Start.
struct TDadeviCodeWindow {
    std::uintptr_t Start = 0;
    std::vector<std::uint8_t> Bytes;
};

// The code window of an address: from 70 bytes before it to far enough after it for ten
// instructions, cut to what is readable. Empty when the address itself is unreadable.
TDadeviCodeWindow ReadCodeWindow(std::uintptr_t address);

// Unit, procedure and line of an instruction address (a resolved stack entry).
using TDadeviLocateCode = std::function<TDadeviStackEntry(std::uintptr_t address)>;

// The listing lines: at most 10 instructions before the address and 10 after it (fewer
// after a return), the line at the address marked "<-- EXCEPTION", two comment lines before
// each new source location. Empty when the code cannot be decoded there.
std::vector<std::string> AssemblerListing(const TDadeviCodeWindow& code, std::uintptr_t address,
                                          const TDadeviLocateCode& locate);

// Header (title, ":" and a dash line as long as the longest line) and listing.
std::string AssemblerSection(std::string_view title, const std::vector<std::string>& listing);
