#pragma once

// The loaded modules (the program file, its libraries) as the resolver knows them.
//   crash/symbols/module_info.h: TDadeviModuleInfo, TDadeviModulesList, TDadeviFunctionsList.
// A module enters the list the first time an address inside it is resolved.

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TDadeviModuleOptionsEx; // the capture side owns it
class TDebugInfoSource;

// One exported function of a module (from its .dynsym), at its run-time address.
struct TDadeviFunctionInfo {
    std::uintptr_t Start = 0;
    std::uintptr_t Size = 0;
    std::string Name; // as in the symbol table (mangled); DemangleSymbol reads it
};

// Exported functions sorted by address; Find is a binary search.
class TDadeviFunctionsList {
public:
    // Takes any order; sorts and keeps it.
    void Assign(std::vector<TDadeviFunctionInfo> functions);
    // The function whose [Start, Start + Size) holds the address (or, for a size of 0, the
    // last one starting at or before it within the same module); null when none.
    const TDadeviFunctionInfo* Find(std::uintptr_t address) const;
    const std::vector<TDadeviFunctionInfo>& Items() const { return Items_; }
    bool Empty() const { return Items_.empty(); }

private:
    std::vector<TDadeviFunctionInfo> Items_;
};

enum TDadeviModuleType : std::uint8_t {
    mtExecutable = 0, // the program file
    mtLibrary = 1,    // a shared object
    mtVirtual = 2,    // mapped by the kernel (vdso), no file
};

// Debug information here is never encrypted; the state is kept for the report.
enum TDadeviPasswordState : std::uint8_t { psNone = 0, psAsked = 1, psValid = 2, psInvalid = 3 };

struct TDadeviAddressRange {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0; // one past the last byte
};

struct TDadeviModuleInfo {
    TDadeviModuleInfo();
    ~TDadeviModuleInfo();
    TDadeviModuleInfo(const TDadeviModuleInfo&) = delete;
    TDadeviModuleInfo& operator=(const TDadeviModuleInfo&) = delete;

    std::uintptr_t Handle = 0;               // lowest mapped address of the module
    std::uintptr_t LoadBias = 0;             // run-time address minus the address in the file
    std::vector<TDadeviAddressRange> Ranges; // its loaded segments
    std::string FileName;                    // full path (the program: the path of /proc/self/exe)
    std::string FileDescription;             // the shared-object name (DT_SONAME), else the file's base name
    std::string Version; // from a versioned file name ("libQt6Core.so.6.4.2" gives "6.4.2")
    std::uint64_t FileSize = 0;
    std::time_t FileTime = 0;
    TDadeviModuleType ModuleType = mtLibrary;
    TDadeviFunctionsList Functions;                       // exported functions
    std::unique_ptr<TDebugInfoSource> DebugInfo;          // DWARF inside the module file
    std::unique_ptr<TDebugInfoSource> SecondaryDebugInfo; // separate debug file, ".map" file or symbols
    TDadeviPasswordState PasswordState = psNone;
    std::shared_ptr<TDadeviModuleOptionsEx> Options; // filled by the capture side when it has some
    std::time_t BuildTime = 0;                       // the file's time: ELF files carry no build time
    std::string BuildId;                             // GNU build id in hexadecimal, empty when absent

    bool Contains(std::uintptr_t address) const;
};

// Thread-safe list of the modules met so far.
class TDadeviModulesList {
public:
    // The module containing the address, entered on first use; null when in no module.
    std::shared_ptr<const TDadeviModuleInfo> FindByAddress(std::uintptr_t address);
    // The module whose Handle this is, among those already entered or loaded now.
    std::shared_ptr<const TDadeviModuleInfo> FindByHandle(std::uintptr_t handle);
    // Drops the entries whose file changed on disk since they were entered (start of a report run).
    void DropChanged();
    void Clear();
    std::vector<std::shared_ptr<const TDadeviModuleInfo>> Snapshot() const;

private:
    mutable std::mutex Lock_;
    std::vector<std::shared_ptr<TDadeviModuleInfo>> Items_;
};
