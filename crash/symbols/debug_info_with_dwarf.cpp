/*
 * Answers address lookups from a module's DWARF, read through libdw. The constructor lists the
 * address ranges of every compile and partial unit, sorted by start. Lookup finds the unit holding
 * the address, builds that unit's function index the first time, and reads file and line from the
 * line table. It then walks the index's nesting levels from the deepest up, collecting the
 * functions that contain the address. The innermost of these gives class and procedure, and each
 * enclosing one becomes an inline caller with the call line and file of its inlined DIE. One mutex
 * serialises lookups, because the indexes and cached names are filled lazily.
 */
#include "crash/symbols/debug_info_source.h"

#include "crash/ground/held_locks.h"
#include "crash/symbols/elf_file.h"
#include "crash/symbols/resolve.h"
#include "crash/symbols/sorted_ranges.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <mutex>
#include <unordered_map>
#include <vector>

// After the library's headers: its calls below open it when first needed.
#include "crash/symbols/lazy_libdw.h"

namespace {

struct TRange {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;
    Dwarf_Off Die = 0; // the compile unit's or the function's DIE
};

// Key and length accessors that FindContaining uses to search the sorted ranges.
std::uintptr_t BeginOf(const TRange& range) {
    return range.Begin;
}
std::uintptr_t SizeOf(const TRange& range) {
    return range.End - range.Begin;
}

// Calls add once for each non-empty [begin, end) range of the DIE. dwarf_ranges returns the next
// offset, 0 at the end and -1 on error, so the loop stops in both cases.
template <typename Add> void ForEachRange(Dwarf_Die* die, Add add) {
    Dwarf_Addr base = 0, begin = 0, end = 0;
    ptrdiff_t offset = 0;
    while ((offset = dwarf_ranges(die, offset, &base, &begin, &end)) > 0)
        if (end > begin) add(begin, end);
}

// FirstLine is the declaration line; OffsetOf turns a source line into a distance from it.
struct TFunctionName {
    std::string ClassName;
    std::string Procedure;
    int FirstLine = 0;
};

// What one compile unit says about its functions: their code ranges, one sorted list per
// nesting level (inlined code is one level deeper than the function it was inlined into),
// and the class of every member function declared in it.
struct TUnitIndex {
    // Levels[d] holds the ranges of functions at nesting depth d; each level is sorted by Begin
    // once the walk is done.
    std::vector<std::vector<TRange>> Levels;
    std::unordered_map<Dwarf_Off, std::uint32_t> ClassOf; // declaration DIE to ClassNames index
    std::vector<std::string> ClassNames;
    // Cache filled by NameOf and keyed by the function DIE's offset; failed lookups are cached
    // too.
    std::unordered_map<Dwarf_Off, TFunctionName> Names;
};

// The module's DWARF read with libdw. Compile units are found by their address ranges; a
// unit's function index is built the first time an address falls inside it.
class TDebugInfoWithDwarf : public TDebugInfoSource {
public:
    // A file that cannot be opened, or that has no DWARF, leaves Units_ empty, and
    // OpenDebugInfoWithDwarf then returns null.
    explicit TDebugInfoWithDwarf(const std::string& path) : File_(path) {
        if (!File_.IsOpen()) return;
        Dwarf_ = dwarf_begin_elf(File_.Handle(), DWARF_C_READ, nullptr);
        if (Dwarf_ == nullptr) return;
        Dwarf_CU* unit = nullptr;
        Dwarf_Die unitDie;
        std::uint8_t unitType = 0;
        while (dwarf_get_units(Dwarf_, unit, &unit, nullptr, &unitType, &unitDie, nullptr) == 0) {
            // Only compile and partial units are listed; other unit types, such as type units, are
            // skipped.
            if (unitType != DW_UT_compile && unitType != DW_UT_partial) continue;
            const Dwarf_Off offset = dwarf_dieoffset(&unitDie);
            // A unit with several ranges gets one entry per range, each pointing at the same unit
            // DIE.
            ForEachRange(&unitDie, [&](Dwarf_Addr b, Dwarf_Addr e) { Units_.push_back({b, e, offset}); });
        }
        std::sort(Units_.begin(), Units_.end(),
                  [](const TRange& a, const TRange& b) { return a.Begin < b.Begin; });
    }
    ~TDebugInfoWithDwarf() override {
        if (Dwarf_ != nullptr) dwarf_end(Dwarf_);
    }
    bool Empty() const { return Units_.empty(); }

    bool Lookup(std::uintptr_t fileAddress, TDebugAnswer& answer) const override {
        // The lock also covers Indexes_ and each index's Names, which Lookup fills even though it
        // is const.
        const TRecoverableLock guard(Lock_);
        const TRange* unit = FindContaining(Units_, fileAddress, BeginOf, SizeOf);
        Dwarf_Die unitDie;
        if (unit == nullptr || dwarf_offdie(Dwarf_, unit->Die, &unitDie) == nullptr) return false;
        TUnitIndex& index = IndexOf(unitDie);

        // Class and procedure come from DWARF itself, so QualifiedName is left empty.
        answer.Split = true;
        if (Dwarf_Line* line = dwarf_getsrc_die(&unitDie, fileAddress)) {
            int number = 0;
            dwarf_lineno(line, &number);
            answer.Line = number;
            if (const char* file = dwarf_linesrc(line, nullptr, nullptr)) answer.Unit = file;
        }
        // When no line-table row covers the address, the unit's own name stands for the file.
        if (answer.Unit.empty())
            if (const char* name = dwarf_diename(&unitDie)) answer.Unit = name;

        // The function at each nesting level that holds the address, innermost first: an
        // inlined call sits one level below the function it was inlined into.
        std::vector<const TRange*> chain;
        // Example: f is at level 0 and g, inlined into f, is at level 1; the walk meets level 1
        // first and pushes g, then f, so chain is {g, f}. Deeper levels without a match are
        // skipped, but once something has matched, the first level without a match ends the walk.
        for (auto level = index.Levels.rbegin(); level != index.Levels.rend(); ++level) {
            const TRange* function = FindContaining(*level, fileAddress, BeginOf, SizeOf);
            if (function != nullptr)
                chain.push_back(function);
            else if (!chain.empty())
                break;
        }
        if (!chain.empty()) {
            // The innermost function is the code that ran; its name and line offset fill the
            // answer itself.
            const TFunctionName& name = NameOf(index, chain.front()->Die);
            answer.ClassName = name.ClassName;
            answer.Procedure = name.Procedure;
            answer.LineOffset = OffsetOf(answer.Line, name);
        }
        // Each inlined level was called from the line its DIE names, in the level above it.
        for (std::size_t i = 1; i < chain.size(); ++i) {
            Dwarf_Die inlined;
            // chain[i - 1] is the inlined call, and its call attributes say where in chain[i] it
            // was made. The first DIE that is not an inlined subroutine ends the caller list.
            if (dwarf_offdie(Dwarf_, chain[i - 1]->Die, &inlined) == nullptr ||
                dwarf_tag(&inlined) != DW_TAG_inlined_subroutine)
                break;
            TDadeviInlineCaller caller;
            Dwarf_Attribute attribute;
            Dwarf_Word value = 0;
            // The caller's line stays 0 when DW_AT_call_line is absent.
            if (dwarf_formudata(dwarf_attr(&inlined, DW_AT_call_line, &attribute), &value) == 0)
                caller.Line = static_cast<int>(value);
            Dwarf_Files* files = nullptr;
            std::size_t fileCount = 0;
            // DW_AT_call_file is an index into the unit's file table; an index past the table's
            // end leaves the file unset.
            if (dwarf_formudata(dwarf_attr(&inlined, DW_AT_call_file, &attribute), &value) == 0 &&
                dwarf_getsrcfiles(&unitDie, &files, &fileCount) == 0 && value < fileCount)
                if (const char* file = dwarf_filesrc(files, value, nullptr, nullptr)) caller.Unit = file;
            // Without a call file, the caller is taken to be in the same file as the answer.
            if (caller.Unit.empty()) caller.Unit = answer.Unit;
            const TFunctionName& name = NameOf(index, chain[i]->Die);
            caller.ClassName = name.ClassName;
            caller.Procedure = name.Procedure;
            caller.LineOffset = OffsetOf(caller.Line, name);
            answer.Callers.push_back(std::move(caller));
        }
        // An answer counts when it has at least a file or a procedure.
        return !answer.Unit.empty() || !answer.Procedure.empty();
    }

private:
    static int OffsetOf(int line, const TFunctionName& name) {
        return line > 0 && name.FirstLine > 0 && line >= name.FirstLine ? line - name.FirstLine : 0;
    }

    // operator[] creates an empty slot on first use. The walk then starts at depth 0 outside any
    // class, and each level is sorted afterwards so that FindContaining can search it.
    TUnitIndex& IndexOf(Dwarf_Die& unitDie) const {
        std::unique_ptr<TUnitIndex>& slot = Indexes_[dwarf_dieoffset(&unitDie)];
        if (!slot) {
            slot = std::make_unique<TUnitIndex>();
            Walk(*slot, &unitDie, 0, UINT32_MAX);
            for (std::vector<TRange>& level : slot->Levels)
                std::sort(level.begin(), level.end(),
                          [](const TRange& a, const TRange& b) { return a.Begin < b.Begin; });
        }
        return *slot;
    }

    // classIndex: the class around the children, UINT32_MAX outside any class.
    void Walk(TUnitIndex& index, Dwarf_Die* parent, std::size_t depth, std::uint32_t classIndex) const {
        Dwarf_Die child;
        if (dwarf_child(parent, &child) != 0) return;
        do {
            switch (dwarf_tag(&child)) {
            // A namespace adds no depth and resets the class, so a class inside a namespace is
            // named without that namespace.
            case DW_TAG_namespace:
                Walk(index, &child, depth, UINT32_MAX);
                break;
            case DW_TAG_class_type:
            case DW_TAG_structure_type:
            case DW_TAG_union_type: {
                // An unnamed class adds no name; its members keep the enclosing class.
                std::uint32_t inner = classIndex;
                if (const char* name = dwarf_diename(&child)) {
                    // A nested class is qualified by the outer one: B inside A gives "A::B".
                    std::string qualified = classIndex == UINT32_MAX
                                                ? std::string(name)
                                                : index.ClassNames[classIndex] + "::" + name;
                    index.ClassNames.push_back(std::move(qualified));
                    inner = static_cast<std::uint32_t>(index.ClassNames.size() - 1);
                }
                if (dwarf_haschildren(&child)) Walk(index, &child, depth, inner);
                break;
            }
            case DW_TAG_subprogram:
            case DW_TAG_inlined_subroutine: {
                // Only DIEs written inside a class are entered here. NameOf reaches them from
                // out-of-line definitions and inlined copies by following links.
                if (classIndex != UINT32_MAX) index.ClassOf[dwarf_dieoffset(&child)] = classIndex;
                const Dwarf_Off offset = dwarf_dieoffset(&child);
                if (index.Levels.size() <= depth) index.Levels.resize(depth + 1);
                ForEachRange(&child, [&](Dwarf_Addr b, Dwarf_Addr e) {
                    index.Levels[depth].push_back({b, e, offset});
                });
                // Children of a function are one level deeper and outside any class. Lexical
                // blocks keep the depth, so a call inlined inside a block of f still sits at f's
                // depth plus one.
                if (dwarf_haschildren(&child)) Walk(index, &child, depth + 1, UINT32_MAX);
                break;
            }
            case DW_TAG_lexical_block:
                if (dwarf_haschildren(&child)) Walk(index, &child, depth, classIndex);
                break;
            default:
                break;
            }
        } while (dwarf_siblingof(&child, &child) == 0);
    }

    // Name, class and first line of a function, following its abstract origin (inlined and
    // out-of-line copies) and its DW_AT_specification link (the declaration inside the class).
    const TFunctionName& NameOf(TUnitIndex& index, Dwarf_Off offset) const {
        auto found = index.Names.find(offset);
        if (found != index.Names.end()) return found->second;
        TFunctionName name;
        Dwarf_Die die;
        if (dwarf_offdie(Dwarf_, offset, &die) != nullptr) {
            Dwarf_Attribute attribute;
            // dwarf_attr_integrate follows abstract-origin and specification links to find the
            // name. Without DW_AT_name, the linkage name is demangled and only its procedure part
            // is kept.
            if (const char* procedure = dwarf_formstring(dwarf_attr_integrate(&die, DW_AT_name, &attribute)))
                name.Procedure = procedure;
            else if (const char* linkage =
                         dwarf_formstring(dwarf_attr_integrate(&die, DW_AT_linkage_name, &attribute)))
                name.Procedure = SplitQualifiedName(DemangleSymbol(linkage), "").Procedure;
            Dwarf_Word line = 0;
            if (dwarf_formudata(dwarf_attr_integrate(&die, DW_AT_decl_line, &attribute), &line) == 0)
                name.FirstLine = static_cast<int>(line);
            Dwarf_Die current = die;
            // Follows at most eight links, trying the abstract origin before the specification,
            // until a DIE listed in ClassOf is met. The bound stops the walk even if the links
            // form a loop.
            for (int step = 0; step < 8; ++step) {
                auto cls = index.ClassOf.find(dwarf_dieoffset(&current));
                if (cls != index.ClassOf.end()) {
                    name.ClassName = index.ClassNames[cls->second];
                    break;
                }
                Dwarf_Attribute link;
                Dwarf_Die next;
                if (dwarf_attr(&current, DW_AT_abstract_origin, &link) == nullptr &&
                    dwarf_attr(&current, DW_AT_specification, &link) == nullptr)
                    break;
                if (dwarf_formref_die(&link, &next) == nullptr) break;
                current = next;
            }
        }
        return index.Names.emplace(offset, std::move(name)).first->second;
    }

    TElfFile File_;
    Dwarf* Dwarf_ = nullptr;
    std::vector<TRange> Units_;
    mutable std::mutex Lock_;
    mutable std::unordered_map<Dwarf_Off, std::unique_ptr<TUnitIndex>> Indexes_;
};

} // namespace

// Null when no unit with code ranges was found, which also covers a file or DWARF that could not
// be opened.
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithDwarf(const std::string& path) {
    auto source = std::make_unique<TDebugInfoWithDwarf>(path);
    if (source->Empty()) return nullptr;
    return source;
}
