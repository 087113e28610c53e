#pragma once

// Turning addresses into module, unit, class, procedure and line.
//   crash/symbols/resolve.h: ResolveAddress, ResolveEntries, SplitQualifiedName.
// Sources are asked in this order: the module's own DWARF (libdw); then its secondary
// source, the first available of a separate debug file, a linker ".map" file beside the
// module, and its symbol table; then its exported functions (.dynsym, binary search).
// Not signal-safe: it reads files and allocates.

#include "crash/symbols/module_info.h"
#include "crash/symbols/stack_entry.h"

#include <string>
#include <string_view>

// Fills Kind, Module, Unit, ClassName, Procedure, Line and LineOffset of the entry for
// its Address; the other fields are left as they are.
void ResolveAddress(TDadeviModulesList& modules, TDadeviStackEntry& entry);

// ResolveAddress for every entry of the list.
void ResolveEntries(TDadeviModulesList& modules, TDadeviStackList& entries);

struct TDadeviSplitName {
    std::string ClassName;
    std::string Procedure;
};

// Splits a qualified name ("Unit::Class::Method(int)", demangled or not) into class and
// procedure: of three or more scopes the last two are class and procedure; of two, the
// first is the class unless it is the unit's name without extension (case ignored); one is
// the procedure. A procedure starting with "@" gets "_" instead. Parameters are dropped.
TDadeviSplitName SplitQualifiedName(std::string_view qualifiedName, std::string_view unit);

// The demangled form of a C++ symbol name, or the name itself.
std::string DemangleSymbol(const char* name);
