/*
 * Keeps a lock-guarded cache of the loaded modules of this process, filling it on demand when a
 * lookup by address or by handle misses. On a miss, the dynamic loader's list is walked, and the
 * matching object's name, bias and PT_LOAD ranges are copied out. LoadModule turns that copy into
 * a module: file facts from stat, build id, soname, version, the dynamic function symbols sorted
 * for binary search, and debug sources tried in a fixed order. The vDSO is read from its image in
 * memory, since it has no file. DropChanged evicts modules whose file changed on disk, and
 * Snapshot copies the list under the same lock.
 */
#include "crash/symbols/debug_info_source.h"

#include "crash/ground/held_locks.h"
#include "crash/symbols/elf_file.h"
#include "crash/symbols/module_info.h"
#include "crash/symbols/sorted_ranges.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

void TDadeviFunctionsList::Assign(std::vector<TDadeviFunctionInfo> functions) {
    // Find's binary search needs the list sorted by Start; the stable sort keeps functions with
    // equal starts in their input order.
    std::stable_sort(
        functions.begin(), functions.end(),
        [](const TDadeviFunctionInfo& a, const TDadeviFunctionInfo& b) { return a.Start < b.Start; });
    Items_ = std::move(functions);
}

// Picks the last function whose Start is at or below the address, then checks its size. With
// functions at 0x1000 (size 0x20) and 0x2000 (size 0): 0x1010 gives the first, 0x1030 gives null
// (offset 0x30 is not below 0x20), and 0x2500 gives the second, because size 0 reaches up to the
// next item.
const TDadeviFunctionInfo* TDadeviFunctionsList::Find(std::uintptr_t address) const {
    return FindContaining(
        Items_, address, [](const TDadeviFunctionInfo& f) { return f.Start; },
        [](const TDadeviFunctionInfo& f) { return f.Size; });
}

TDadeviModuleInfo::TDadeviModuleInfo() = default;
TDadeviModuleInfo::~TDadeviModuleInfo() = default;

bool TDadeviModuleInfo::Contains(std::uintptr_t address) const {
    // Ranges are half-open, and a module with no ranges contains no address.
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [&](const TDadeviAddressRange& r) { return address >= r.Begin && address < r.End; });
}

namespace {

// What the dynamic loader says of one loaded object; copied out of its callback.
struct TLoadedObject {
    std::string Name;
    // The loader's dlpi_addr; adding it to a segment's p_vaddr gives the runtime address.
    std::uintptr_t Bias = 0;
    // One half-open range per PT_LOAD segment, in runtime addresses.
    std::vector<TDadeviAddressRange> Ranges;
    bool First = false; // the loader lists the program first
};

// The loaded object whose segments hold the address (by address), or whose lowest segment
// starts at it (by handle).
bool FindLoadedObject(std::uintptr_t address, bool byHandle, TLoadedObject& found) {
    // Passed through dl_iterate_phdr's void pointer, because the callback is a capture-less
    // lambda. Index counts the objects visited so far.
    struct TSearch {
        std::uintptr_t Address;
        bool ByHandle;
        TLoadedObject* Found;
        bool Hit = false;
        int Index = 0;
    } search{address, byHandle, &found};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* context) -> int {
            auto& search = *static_cast<TSearch*>(context);
            // Index is bumped for every object before the match test, so only the loader's first
            // object gets first set.
            const bool first = search.Index++ == 0;
            std::vector<TDadeviAddressRange> ranges;
            std::uintptr_t lowest = UINTPTR_MAX;
            bool hit = false;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                const std::uintptr_t end = begin + segment.p_memsz;
                ranges.push_back({begin, end});
                // Rounds down to a 4096-byte boundary; 0x7f0000001234 gives 0x7f0000001000.
                // LoadModule rounds the same way when it sets Handle, so FindByHandle can match
                // it.
                lowest = std::min(lowest, begin & ~std::uintptr_t(4095));
                if (!search.ByHandle && search.Address >= begin && search.Address < end) hit = true;
            }
            if (search.ByHandle && lowest == search.Address) hit = true;
            // Returning 0 lets the loader go on to the next object; returning 1 below stops the
            // walk at the first hit.
            if (!hit) return 0;
            // A null name becomes empty, which LoadModule reads as the executable when the object
            // is first and as a virtual module otherwise.
            search.Found->Name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            search.Found->Bias = info->dlpi_addr;
            search.Found->Ranges = std::move(ranges);
            search.Found->First = first;
            search.Hit = true;
            return 1;
        },
        &search);
    return search.Hit;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure returns -1 and gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string BaseName(const std::string& path) {
    // "/a/b.so" gives "b.so"; a path without a slash is returned whole.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path without a slash gives "."; "/x.so" gives an empty folder, so the candidates built
    // from it start at "/".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool FileExists(const std::string& path) {
    struct stat info;
    // Only regular files count; missing paths and directories give false.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A separate debug file: by build id under /usr/lib/debug, else by the debug link name
// beside the module, in its .debug folder, or under /usr/lib/debug.
std::unique_ptr<TDebugInfoSource> OpenSeparateDebugFile(const TElfFile& file, const std::string& path,
                                                        const std::string& buildId) {
    // The candidates are tried in the order they are pushed, and the first that exists and opens
    // wins.
    std::vector<std::string> candidates;
    // The first two characters of the build id become a folder: "abcdef" gives
    // "/usr/lib/debug/.build-id/ab/cdef.debug".
    if (buildId.size() > 2)
        candidates.push_back("/usr/lib/debug/.build-id/" + buildId.substr(0, 2) + "/" + buildId.substr(2) +
                             ".debug");
    const std::string link = file.DebugLink();
    if (!link.empty()) {
        const std::string folder = FolderOf(path);
        candidates.push_back(folder + "/" + link);
        candidates.push_back(folder + "/.debug/" + link);
        // The module's folder is absolute, so "/usr/lib" with link "x.debug" gives
        // "/usr/lib/debug/usr/lib/x.debug".
        candidates.push_back("/usr/lib/debug" + folder + "/" + link);
    }
    for (const std::string& candidate : candidates) {
        // A candidate that is the module itself is skipped, so the module is never opened as its
        // own separate debug file.
        if (candidate == path || !FileExists(candidate)) continue;
        if (auto source = OpenDebugInfoWithDwarf(candidate)) return source;
    }
    return nullptr;
}

// "module.map", and for a name with an extension also "module.so.map"'s sibling "module.map".
std::unique_ptr<TDebugInfoSource> OpenMapFileBeside(const std::string& path) {
    // "/opt/app/libfoo.so.1" tries "/opt/app/libfoo.so.1.map" first, then "/opt/app/libfoo.map",
    // built from the base name up to its first dot.
    if (auto source = OpenDebugInfoWithMapFile(path + ".map")) return source;
    const std::string base = BaseName(path);
    const std::size_t dot = base.find('.');
    // No dot, or a leading dot, leaves no usable stem.
    if (dot == std::string::npos || dot == 0) return nullptr;
    return OpenDebugInfoWithMapFile(FolderOf(path) + "/" + base.substr(0, dot) + ".map");
}

// "libQt6Core.so.6.4.2" gives "6.4.2".
std::string VersionOf(const std::string& path) {
    char real[PATH_MAX];
    // realpath follows symlinks, so a link named "libx.so.6" yields the full version of its
    // target. When realpath fails, the given path is used.
    const std::string name = BaseName(realpath(path.c_str(), real) != nullptr ? std::string(real) : path);
    const std::size_t so = name.find(".so.");
    // Everything after the first ".so." is the version; "libfoo.so" gives an empty one.
    return so == std::string::npos ? std::string() : name.substr(so + 4);
}

// The vDSO has no file: its symbols are read from its image in memory, which the kernel
// maps whole, section headers included.
void LoadVdsoSymbols(TDadeviModuleInfo& module, const TLoadedObject& object) {
    // getauxval returns 0 when the kernel supplied no vDSO.
    const auto image = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
    // Only the object whose handle is the vDSO image is read; any other virtual module keeps no
    // symbols.
    if (image == 0 || image != module.Handle) return;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image);
    // The ELF magic is checked before any further header field is trusted.
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return;
    // The size must reach both the end of the section header table and the end of every loaded
    // range. For example, e_shoff 0x1000 with 10 entries of 64 bytes gives 0x1280, and a range
    // ending further from the image raises it.
    std::size_t size = header->e_shoff + std::size_t(header->e_shnum) * header->e_shentsize;
    for (const TDadeviAddressRange& range : object.Ranges)
        size = std::max<std::size_t>(size, range.End - image);
    module.FileSize = size;
    const TElfFile file(reinterpret_cast<const void*>(image), size);
    module.BuildId = file.BuildId();
    if (const std::string soname = file.Soname(); !soname.empty()) module.FileDescription = soname;
    std::vector<TDadeviFunctionInfo> functions;
    for (const TElfFile::TSymbol& symbol : file.FunctionSymbols(SHT_DYNSYM, true))
        functions.push_back({symbol.Address + object.Bias, symbol.Size, symbol.Name});
    module.Functions.Assign(std::move(functions));
}

std::shared_ptr<TDadeviModuleInfo> LoadModule(const TLoadedObject& object) {
    auto module = std::make_shared<TDadeviModuleInfo>();
    module->LoadBias = object.Bias;
    module->Ranges = object.Ranges;
    // Starts at UINTPTR_MAX so that the minimum below works; an object with no ranges keeps that
    // value.
    module->Handle = UINTPTR_MAX;
    for (const TDadeviAddressRange& range : object.Ranges)
        module->Handle = std::min(module->Handle, range.Begin & ~std::uintptr_t(4095));
    // A nameless first object is the program itself, and its path comes from /proc/self/exe.
    if (object.First && object.Name.empty()) {
        module->ModuleType = mtExecutable;
        module->FileName = ProgramPath();
    } else if (object.Name.empty() || object.Name[0] != '/') {
        module->ModuleType = mtVirtual; // the vdso has no file
        module->FileName = object.Name;
        module->FileDescription = object.Name;
        LoadVdsoSymbols(*module, object);
        return module;
    } else {
        module->ModuleType = mtLibrary;
        module->FileName = object.Name;
    }
    struct stat info;
    // When stat fails, FileSize and FileTime stay at their defaults, and DropChanged then evicts
    // the module on every call.
    if (stat(module->FileName.c_str(), &info) == 0) {
        module->FileSize = static_cast<std::uint64_t>(info.st_size);
        module->FileTime = info.st_mtime;
        module->BuildTime = info.st_mtime;
    }
    TElfFile file(module->FileName);
    module->BuildId = file.BuildId();
    module->FileDescription = file.Soname();
    // Without a soname, the file's base name describes the module.
    if (module->FileDescription.empty()) module->FileDescription = BaseName(module->FileName);
    module->Version = VersionOf(module->FileName);

    std::vector<TDadeviFunctionInfo> exports;
    // Only function symbols of .dynsym serve as the fallback list, rebased to runtime addresses.
    for (const TElfFile::TSymbol& symbol : file.FunctionSymbols(SHT_DYNSYM, true))
        exports.push_back({symbol.Address + object.Bias, symbol.Size, symbol.Name});
    module->Functions.Assign(std::move(exports));

    // The module's own DWARF is opened only when it has a .debug_info section.
    if (file.HasSection(".debug_info")) module->DebugInfo = OpenDebugInfoWithDwarf(module->FileName);
    // The secondary source is the first that opens of: the separate debug file, a .map beside the
    // module, and the symbol table.
    module->SecondaryDebugInfo = OpenSeparateDebugFile(file, module->FileName, module->BuildId);
    if (!module->SecondaryDebugInfo) module->SecondaryDebugInfo = OpenMapFileBeside(module->FileName);
    if (!module->SecondaryDebugInfo)
        module->SecondaryDebugInfo = OpenDebugInfoWithSymbolTable(module->FileName);
    return module;
}

} // namespace

// The cached modules are scanned in order, and a miss loads the module and appends it. The lock is
// held while files are read, so other lookups wait. A returned pointer keeps its module alive
// after DropChanged or Clear removes it from the list.
std::shared_ptr<const TDadeviModuleInfo> TDadeviModulesList::FindByAddress(std::uintptr_t address) {
    const TRecoverableLock guard(Lock_);
    for (const auto& module : Items_)
        if (module->Contains(address)) return module;
    TLoadedObject object;
    // An address inside no loaded object gives null and caches nothing.
    if (!FindLoadedObject(address, false, object)) return nullptr;
    Items_.push_back(LoadModule(object));
    return Items_.back();
}

// The handle must equal the page-rounded start of the module's lowest segment.
std::shared_ptr<const TDadeviModuleInfo> TDadeviModulesList::FindByHandle(std::uintptr_t handle) {
    const TRecoverableLock guard(Lock_);
    for (const auto& module : Items_)
        if (module->Handle == handle) return module;
    TLoadedObject object;
    if (!FindLoadedObject(handle, true, object)) return nullptr;
    Items_.push_back(LoadModule(object));
    return Items_.back();
}

void TDadeviModulesList::DropChanged() {
    const TRecoverableLock guard(Lock_);
    std::erase_if(Items_, [](const std::shared_ptr<TDadeviModuleInfo>& module) {
        // Virtual modules have no file to compare, so they always stay.
        if (module->ModuleType == mtVirtual) return false;
        struct stat info;
        // A module is evicted when its file is gone or its mtime or size differs from what
        // LoadModule recorded.
        return stat(module->FileName.c_str(), &info) != 0 || info.st_mtime != module->FileTime ||
               static_cast<std::uint64_t>(info.st_size) != module->FileSize;
    });
}

void TDadeviModulesList::Clear() {
    const TRecoverableLock guard(Lock_);
    Items_.clear();
    Items_.shrink_to_fit(); // the memory too: the leak catcher looks after the reporter's end
}

std::vector<std::shared_ptr<const TDadeviModuleInfo>> TDadeviModulesList::Snapshot() const {
    const TRecoverableLock guard(Lock_);
    // Copies the pointers, made const; the modules themselves are shared, not copied.
    return {Items_.begin(), Items_.end()};
}
