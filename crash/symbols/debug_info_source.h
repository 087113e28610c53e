#pragma once

// One source of debug information of a module, behind one small interface, so that the
// resolver asks them in order without knowing which one answers.

#include "crash/symbols/stack_entry.h"

#include <cstdint>
#include <memory>
#include <string>

struct TDebugAnswer {
    std::string Unit;          // source file or unit name; folders are dropped by the resolver
    std::string QualifiedName; // split by the resolver unless Split is set
    std::string ClassName;     // with Split set: the source knows class and procedure itself
    std::string Procedure;
    bool Split = false;
    int Line = 0;
    int LineOffset = 0;
    // The functions the code was inlined into, innermost first (Unit may carry folders).
    std::vector<TDadeviInlineCaller> Callers;
};

class TDebugInfoSource {
public:
    virtual ~TDebugInfoSource() = default;
    // fileAddress is the run-time address less the module's load bias. Thread-safe.
    virtual bool Lookup(std::uintptr_t fileAddress, TDebugAnswer& answer) const = 0;
};

// Each returns null when the file is missing or holds no such information.
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithDwarf(const std::string& path);
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithMapFile(const std::string& path);
std::unique_ptr<TDebugInfoSource> OpenDebugInfoWithSymbolTable(const std::string& path);
