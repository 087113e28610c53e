/*
 * Builds the CPU part of a crash report. RegistersFromContext copies the signal context's general
 * registers into TDadeviRegisters. ReadMemoryDump copies 128 stack bytes and 256 bytes at the
 * exception address, leaving a part empty when it cannot be read whole. CpuSection then formats
 * the registers in pairs and, only when both dump parts are full, a side-by-side stack and memory
 * dump, every line ending in CR LF. kRegisterNames and kGregOf are indexed by TDadeviRegister, so
 * all three must keep the same order.
 */
#include "crash/report/cpu_section.h"

#include "crash/report/log_item.h"
#include "crash/report/report_format.h"
#include "crash/trace/readable_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by TDadeviRegister; every name is three characters ("R8 " is padded) so the pair columns
// stay aligned.
constexpr const char* kRegisterNames[kDadeviRegisterCount] = {
    "RAX", "RDI", "RBX", "RSI", "RCX", "RSP", "RDX", "RIP", "RBP",
    "R8 ", "R9 ", "R10", "R11", "R12", "R13", "R14", "R15", "EFL",
};

// Maps each TDadeviRegister to its slot in the ucontext gregs array, in the same order as
// kRegisterNames.
constexpr int kGregOf[kDadeviRegisterCount] = {
    REG_RAX, REG_RDI, REG_RBX, REG_RSI, REG_RCX, REG_RSP, REG_RDX, REG_RIP, REG_RBP,
    REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL,
};

// "RAX: 0000000000000000" is 21 characters; two of them with three spaces between.
constexpr std::size_t kValueWidth = 16;
// 5 + 16 + 3 + 5 + 16 = 45 characters, the width of one register line and of the dash rule under
// the title.
constexpr std::size_t kPairWidth = 5 + kValueWidth + 3 + 5 + kValueWidth;

std::string hexByte(std::uint8_t byte) {
    // Four bytes hold the two hex digits and the terminating zero.
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

} // namespace

TDadeviRegisters RegistersFromContext(const ucontext_t& context) {
    TDadeviRegisters registers;
    registers.Known = true;
    for (unsigned r = 0; r < kDadeviRegisterCount; ++r)
        registers.Values[r] = static_cast<std::uint64_t>(context.uc_mcontext.gregs[kGregOf[r]]);
    return registers;
}

TDadeviMemoryDump ReadMemoryDump(std::uintptr_t stackPointer, std::uintptr_t exceptionAddress) {
    TDadeviMemoryDump dump;
    dump.StackAddress = stackPointer;
    dump.MemoryAddress = exceptionAddress;
    // The buffers are sized before reading so that ReadMemory fills them whole: 16 × 8 = 128 stack
    // bytes and 16 × 16 = 256 memory bytes.
    dump.Stack.resize(TDadeviMemoryDump::kLines * 8);
    dump.Memory.resize(TDadeviMemoryDump::kLines * 16);
    // The zero test comes first, so address 0 is never read; a failed read empties the part, which
    // CpuSection takes as not read.
    if (stackPointer == 0 || !ReadMemory(stackPointer, dump.Stack.data(), dump.Stack.size()))
        dump.Stack.clear();
    if (exceptionAddress == 0 || !ReadMemory(exceptionAddress, dump.Memory.data(), dump.Memory.size()))
        dump.Memory.clear();
    return dump;
}

std::string CpuSection(const TDadeviRegisters& registers, const TDadeviMemoryDump& dump,
                       const TDadeviReportSettings& settings) {
    const std::string crlf(kCrLf);
    auto value = [&](unsigned r) {
        return registers.Known ? FormatAddress(registers.Values[r])
                               : std::string("????") + std::string(12, ' ');
    };
    std::string text =
        std::string(settings.Text(txRegisters)) + ":" + crlf + std::string(kPairWidth, '-') + crlf;
    // Pairs registers 0/1, 2/3 up to 16/17, giving nine lines for the 18 registers.
    for (unsigned r = 0; r + 1 < kDadeviRegisterCount; r += 2)
        text += std::string(kRegisterNames[r]) + ": " + value(r) + "   " + kRegisterNames[r + 1] + ": " +
                value(r + 1) + crlf;
    // The dump is printed only when both parts have exactly the sizes ReadMemoryDump allocates; an
    // emptied part ends the section after the registers.
    if (dump.Stack.size() != TDadeviMemoryDump::kLines * 8 ||
        dump.Memory.size() != TDadeviMemoryDump::kLines * 16)
        return text;

    // The stack half of a dump line is "address: value   ", the memory half starts there.
    const std::size_t stackWidth = kValueWidth + 2 + kValueWidth;
    // Address 16 + ": " 2 + sixteen "XX " 48 + one space + sixteen characters = 83.
    const std::size_t memoryWidth = kValueWidth + 2 + 16 * 3 + 1 + 16;
    std::string heading = std::string(settings.Text(txStack)) + ":";
    // Padding the stack title to at least 37 characters places the memory title over the memory
    // half, which starts after three spaces; a longer title is kept whole.
    heading.resize(std::max(heading.size(), stackWidth + 3), ' ');
    text += crlf + heading + std::string(settings.Text(txMemoryDump)) + ":" + crlf;
    text += std::string(stackWidth, '-') + "   " + std::string(memoryWidth, '-') + crlf;
    for (std::size_t n = 0; n < TDadeviMemoryDump::kLines; ++n) {
        std::uint64_t word = 0;
        // Copies the 8 bytes of word n into an integer in host byte order, without an aligned load
        // from the byte buffer.
        std::memcpy(&word, dump.Stack.data() + n * 8, 8);
        std::string line = FormatAddress(dump.StackAddress + n * 8) + ": " + FormatAddress(word) + "   " +
                           FormatAddress(dump.MemoryAddress + n * 16) + ": ";
        std::string characters;
        for (std::size_t b = 0; b < 16; ++b) {
            const std::uint8_t byte = dump.Memory[n * 16 + b];
            line += hexByte(byte) + " ";
            // Bytes outside printable ASCII 32 to 126 show as '.': 0x0A gives '.', 0x41 gives 'A'.
            characters += byte < 32 || byte > 126 ? '.' : static_cast<char>(byte);
        }
        text += line + " " + characters + crlf;
    }
    return text;
}
