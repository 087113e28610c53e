#pragma once

// One line of a call stack as the report shows it, and the list of them.
//   crash/symbols/stack_entry.h: TDadeviStackEntry, TDadeviInlineCaller, TDadeviStackList,
//   TDadeviStackEntryKind.

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct TDadeviModuleInfo;

// How much is known of an entry's address; the report filters on it.
enum TDadeviStackEntryKind : std::uint8_t {
    ekNothing = 0,   // nothing known, or a hidden duplicate
    ekModule = 1,    // only the module is known
    ekProcedure = 2, // the procedure name is known
    ekUnit = 3,      // the unit (source file) is known but not the line
    ekLine = 4,      // the line is known
};

// Bit n of a kind set keeps entries of kind n.
using TDadeviStackKinds = unsigned;
constexpr TDadeviStackKinds kDadeviAllKinds = 0x1F;
constexpr TDadeviStackKinds DadeviKindBit(TDadeviStackEntryKind kind) {
    return 1u << kind;
}

// Texts of an entry are cut to this many characters.
constexpr std::size_t kDadeviNameWidth = 64;

// A function that the code at an entry's address was inlined into: the report shows it as a
// row of its own under the entry, with the line of the inlined call.
struct TDadeviInlineCaller {
    std::string Unit; // source file of the call, no folder
    std::string ClassName;
    std::string Procedure;
    int Line = 0; // the line of the call, 0 when unknown
    int LineOffset = 0;
};

struct TDadeviStackEntry {
    TDadeviStackEntryKind Kind = ekNothing;
    // The module holding Address; empty when the address lies in no module.
    std::shared_ptr<const TDadeviModuleInfo> Module;
    pid_t ThreadId = 0;
    // Set for the raising thread's entries and for traced threads; clear for the calling thread.
    bool RaisingThread = false;
    // Set for the entry made from the exception address itself (for a leak: its first address).
    bool FirstEntry = false;
    bool Leak = false;
    std::string LeakType; // "Data" or the leaked object's class name
    std::uint64_t LeakSize = 0;
    std::uint64_t LeakCount = 0;
    // The call instruction's address (for the first entry: the exception address).
    std::uintptr_t Address = 0;
    std::string Unit;      // source file name, no folder
    std::string ClassName; // enclosing class, empty for a free function
    std::string Procedure;
    int Line = 0;       // 0 when unknown
    int LineOffset = 0; // lines between the procedure's first line and Line
    // The functions the code at Address was inlined into, innermost first; the fields above
    // name the innermost inlined function itself.
    std::vector<TDadeviInlineCaller> InlinedInto;
};

using TDadeviStackList = std::vector<TDadeviStackEntry>;
