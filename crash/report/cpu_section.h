#pragma once

// The CPU section of a report: the registers of the raising thread, its stack words and
// the memory at the exception address.
//   crash/report/cpu_section.h: TDadeviRegisters, RegistersFromContext, TDadeviMemoryDump,
//   ReadMemoryDump, CpuSection.

#include "crash/report/report_settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <ucontext.h>
#include <vector>

// x86-64 registers in the order the section pairs them.
enum TDadeviRegister : unsigned {
    rgRax,
    rgRdi,
    rgRbx,
    rgRsi,
    rgRcx,
    rgRsp,
    rgRdx,
    rgRip,
    rgRbp,
    rgR8,
    rgR9,
    rgR10,
    rgR11,
    rgR12,
    rgR13,
    rgR14,
    rgR15,
    rgEflags,
    kDadeviRegisterCount
};

struct TDadeviRegisters {
    bool Known = false;
    std::array<std::uint64_t, kDadeviRegisterCount> Values{};
};

TDadeviRegisters RegistersFromContext(const ucontext_t& context);

// 16 stack words from the stack pointer and 256 bytes from the exception address; each
// part is empty when it could not be read whole.
struct TDadeviMemoryDump {
    static constexpr std::size_t kLines = 16;
    std::uintptr_t StackAddress = 0;
    std::vector<std::uint8_t> Stack; // kLines words of 8 bytes
    std::uintptr_t MemoryAddress = 0;
    std::vector<std::uint8_t> Memory; // kLines rows of 16 bytes
};

TDadeviMemoryDump ReadMemoryDump(std::uintptr_t stackPointer, std::uintptr_t exceptionAddress);

// "Registers:", the register lines ("????" when the context is unknown), then the stack and
// memory dump when both parts were read.
std::string CpuSection(const TDadeviRegisters& registers, const TDadeviMemoryDump& dump,
                       const TDadeviReportSettings& settings);
