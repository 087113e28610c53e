/*
 * Builds the assembler section of a report. ReadCodeWindow copies the readable code bytes around
 * an address, AssemblerListing decodes them with the capstone disassembler into Intel-syntax
 * lines, and AssemblerSection puts a title and a dash line over those lines. x86 code can only be
 * decoded forward, so the listing tries each start byte of the window until decoding lands exactly
 * on the address, then keeps at most ten instructions before it. An optional locate callback adds
 * two comment lines each time the source location changes.
 */
#include "crash/report/assembler_section.h"

#include "crash/report/log_item.h"
#include "crash/report/report_format.h"
#include "crash/trace/readable_memory.h"

#include <algorithm>
#include <capstone/capstone.h>
#include <memory>

// After the library's headers: its calls below open it when first needed.
#include "crash/report/lazy_capstone.h"

namespace {

constexpr std::size_t kBytesBefore = 70;
constexpr std::size_t kInstructionsAround = 10;
// An x86 instruction is at most 15 bytes long, so 15 bytes per instruction bounds what must be
// read after the address.
constexpr std::size_t kLongestInstruction = 15;

struct TInstruction {
    std::uintptr_t Address = 0;
    std::string Command;
    bool Return = false;
};

// Owns a capstone handle for 64-bit x86 with Intel syntax. Open is false when cs_open fails, and
// only an opened handle is closed.
struct TCapstone {
    csh Handle = 0;
    bool Open = false;
    TCapstone() {
        Open = cs_open(CS_ARCH_X86, CS_MODE_64, &Handle) == CS_ERR_OK;
        if (Open) cs_option(Handle, CS_OPT_SYNTAX, CS_OPT_SYNTAX_INTEL);
    }
    ~TCapstone() {
        if (Open) cs_close(&Handle);
    }
};

// Decodes from offset on, up to ten instructions past the address or a return after it;
// stops early when an instruction steps over the address (this start is out of step).
std::vector<TInstruction> decode(const TCapstone& capstone, const TDadeviCodeWindow& code, std::size_t offset,
                                 std::uintptr_t address, bool& reachedAddress) {
    std::vector<TInstruction> instructions;
    reachedAddress = false;
    const std::uint8_t* bytes = code.Bytes.data() + offset;
    std::size_t size = code.Bytes.size() - offset;
    std::uint64_t at = code.Start + offset;
    // One instruction buffer is reused for every cs_disasm_iter call, which moves bytes, size and
    // at past each decoded instruction. It is freed below on every way out of the loop.
    cs_insn* insn = cs_malloc(capstone.Handle);
    std::size_t after = 0;
    while (size > 0 && cs_disasm_iter(capstone.Handle, &bytes, &size, &at, insn)) {
        TInstruction instruction;
        instruction.Address = insn->address;
        instruction.Command = insn->mnemonic;
        if (insn->op_str[0] != '\0') instruction.Command += std::string(" ") + insn->op_str;
        instruction.Return = std::string_view(insn->mnemonic).starts_with("ret");
        if (instruction.Address > address && !reachedAddress) break; // stepped over it: out of step
        if (instruction.Address == address) reachedAddress = true;
        instructions.push_back(std::move(instruction));
        // after counts instructions from the one at the address, which is compared as 0, so the
        // tenth instruction after it compares equal to 10 and ends the decode. A return ends it at
        // once, even when it is the instruction at the address.
        if (reachedAddress && (after++ == kInstructionsAround || instructions.back().Return)) break;
    }
    cs_free(insn, 1);
    return instructions;
}

std::string locationOf(const TDadeviStackEntry& entry) {
    return entry.Unit + "." + entry.Procedure + " (Line=" + std::to_string(entry.Line) +
           " - Offset=" + std::to_string(entry.LineOffset) + ")";
}

} // namespace

TDadeviCodeWindow ReadCodeWindow(std::uintptr_t address) {
    TDadeviCodeWindow window;
    if (address == 0) return window;
    // 11 × 15 = 165 bytes leaves room for the instruction at the address and ten after it, each at
    // the longest length.
    const std::size_t after = (kInstructionsAround + 1) * kLongestInstruction;
    // Shrink each side to what is readable: code seldom sits at the edge of a mapping.
    std::size_t before = std::min<std::uintptr_t>(kBytesBefore, address);
    std::uint8_t byte = 0;
    while (before > 0 && !ReadMemory(address - before, &byte, 1))
        --before;
    if (!ReadMemory(address, &byte, 1)) return window;
    std::size_t length = after;
    while (length > 0 && !ReadMemory(address + length - 1, &byte, 1))
        --length;
    window.Start = address - before;
    window.Bytes.resize(before + length);
    // If the combined read fails, the window keeps its Start but has no bytes, and
    // AssemblerListing's range check turns that into an empty listing.
    if (!ReadMemory(window.Start, window.Bytes.data(), window.Bytes.size())) window.Bytes.clear();
    return window;
}

std::vector<std::string> AssemblerListing(const TDadeviCodeWindow& code, std::uintptr_t address,
                                          const TDadeviLocateCode& locate) {
    // An empty window, or one that does not cover the address, gives an empty listing, so the
    // section shows only its header.
    if (address < code.Start || address >= code.Start + code.Bytes.size()) return {};
    std::string whyNot;
    if (!LoadOptionalLibrary(EOptionalLibrary::Capstone, &whyNot))
        return {"; No listing: the disassembler could not be loaded (" + whyNot + ")."};
    TCapstone capstone;
    if (!capstone.Open) return {};

    // Code is decoded forward only: find the farthest start before the address whose
    // instructions fall in step with it.
    std::vector<TInstruction> instructions;
    // Offsets are tried from the window's start upward, so the first one that reaches the address
    // keeps the most instructions before it. With at most 70 bytes before the address, at most 71
    // decodes run.
    for (std::size_t offset = 0; offset <= address - code.Start; ++offset) {
        bool reached = false;
        instructions = decode(capstone, code, offset, address, reached);
        if (reached) break;
        instructions.clear();
    }
    const auto at =
        std::find_if(instructions.begin(), instructions.end(),
                     [&](const TInstruction& instruction) { return instruction.Address == address; });
    if (at == instructions.end()) return {};
    // For example, the address at index 25 gives first = 15 and leaves ten instructions before it;
    // at index 4 nothing is erased.
    const std::size_t first =
        std::max<std::ptrdiff_t>(0, (at - instructions.begin()) - std::ptrdiff_t(kInstructionsAround));
    instructions.erase(instructions.begin(), instructions.begin() + first);

    std::size_t commandWidth = 0;
    for (const TInstruction& instruction : instructions)
        commandWidth = std::max(commandWidth, instruction.Command.size());

    std::vector<std::string> lines;
    std::string lastLocation;
    for (const TInstruction& instruction : instructions) {
        // lastLocation is updated even to an empty location. So a stretch with no line entry,
        // lying between two stretches of the same line, makes that line's header repeat.
        if (locate) {
            const TDadeviStackEntry entry = locate(instruction.Address);
            const std::string location = entry.Kind == ekLine ? locationOf(entry) : std::string();
            if (!location.empty() && location != lastLocation) {
                lines.push_back("; " + location);
                lines.push_back("; " + std::string(location.size(), '-'));
            }
            lastLocation = location;
        }
        std::string line = FormatAddress(instruction.Address) + "  " + instruction.Command;
        if (instruction.Address == address) {
            // Pads to 16 + 2 + commandWidth so every marker starts in the same column, taking the
            // address text as 16 characters plus the two-space gap before the command.
            line.resize(16 + 2 + commandWidth, ' ');
            line += "  ; <-- EXCEPTION";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string AssemblerSection(std::string_view title, const std::vector<std::string>& listing) {
    // The dash line is at least one character longer than the title, to cover the colon. With an
    // empty listing only the header is written.
    std::size_t width = title.size() + 1;
    for (const std::string& line : listing)
        width = std::max(width, line.size());
    std::string text =
        std::string(title) + ":" + std::string(kCrLf) + std::string(width, '-') + std::string(kCrLf);
    for (const std::string& line : listing)
        text += line + std::string(kCrLf);
    return text;
}
