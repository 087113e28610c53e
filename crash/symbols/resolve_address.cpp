/*
 * Resolves one stack entry: it finds the module, turns the runtime address into a file address by
 * the load bias, and asks the module's own debug source, then its secondary one. Names and inline
 * callers are normalised to the report's width, and Kind is set from the most precise field found.
 * When no procedure is known yet, the module's exported functions are searched by runtime address.
 */
#include "crash/symbols/debug_info_source.h"
#include "crash/symbols/resolve.h"

namespace {

std::string FileNameOnly(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > kDadeviNameWidth) name.resize(kDadeviNameWidth);
    return name;
}

std::string Cut(std::string text) {
    if (text.size() > kDadeviNameWidth) text.resize(kDadeviNameWidth);
    return text;
}

} // namespace

void ResolveAddress(TDadeviModulesList& modules, TDadeviStackEntry& entry) {
    // Every field this function fills is reset first, so resolving an entry again leaves nothing
    // stale from the earlier run.
    entry.Kind = ekNothing;
    entry.Unit.clear();
    entry.ClassName.clear();
    entry.Procedure.clear();
    entry.Line = 0;
    entry.LineOffset = 0;
    entry.InlinedInto.clear();
    entry.Module = modules.FindByAddress(entry.Address);
    if (!entry.Module) return;
    const TDadeviModuleInfo& module = *entry.Module;
    entry.Kind = ekModule;

    // Debug sources take file addresses: with bias 0x7f0000000000, address 0x7f0000001234 becomes
    // 0x1234. The exported-function search below keeps the runtime address, because Assign stored
    // rebased addresses.
    const std::uintptr_t fileAddress = entry.Address - module.LoadBias;
    TDebugAnswer answer;
    // The secondary source is asked only when there is no primary source or the primary does not
    // know the address.
    const bool known = (module.DebugInfo && module.DebugInfo->Lookup(fileAddress, answer)) ||
                       (module.SecondaryDebugInfo && module.SecondaryDebugInfo->Lookup(fileAddress, answer));
    if (known) {
        entry.Unit = FileNameOnly(answer.Unit);
        // When the source already split the name, its parts are only cut to width; otherwise the
        // qualified name is split against the unit.
        if (answer.Split) {
            entry.ClassName = Cut(answer.ClassName);
            entry.Procedure = Cut(answer.Procedure);
        } else {
            TDadeviSplitName split = SplitQualifiedName(answer.QualifiedName, entry.Unit);
            entry.ClassName = std::move(split.ClassName);
            entry.Procedure = std::move(split.Procedure);
        }
        entry.Line = answer.Line;
        entry.LineOffset = answer.LineOffset;
        for (TDadeviInlineCaller& caller : answer.Callers) {
            caller.Unit = FileNameOnly(caller.Unit);
            caller.ClassName = Cut(std::move(caller.ClassName));
            caller.Procedure = Cut(std::move(caller.Procedure));
            entry.InlinedInto.push_back(std::move(caller));
        }
        entry.Kind = entry.Line > 0             ? ekLine
                     : !entry.Unit.empty()      ? ekUnit
                     : !entry.Procedure.empty() ? ekProcedure
                                                : ekModule;
    }
    if (!entry.Procedure.empty()) return;
    if (const TDadeviFunctionInfo* function = module.Functions.Find(entry.Address)) {
        TDadeviSplitName split = SplitQualifiedName(DemangleSymbol(function->Name.c_str()), entry.Unit);
        entry.ClassName = std::move(split.ClassName);
        entry.Procedure = std::move(split.Procedure);
        // The kind is raised to ekProcedure but never lowered, so an entry already at ekUnit stays
        // there.
        if (entry.Kind < ekProcedure) entry.Kind = ekProcedure;
    }
}

void ResolveEntries(TDadeviModulesList& modules, TDadeviStackList& entries) {
    for (TDadeviStackEntry& entry : entries)
        ResolveAddress(modules, entry);
}
