#include "crash/leaks/leak_report.h"

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/leaks/leak_exceptions.h"
#include "crash/report/text_table.h"
#include "crash/symbols/module_info.h"
#include "crash/symbols/resolve.h"
#include "crash/watch/run_time_limit.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

namespace {

struct TLeakCollection {
    TDadeviStackList Stack;
    std::uint64_t TotalSize = 0;
    std::uint64_t TotalCount = 0;
    // With the blocks beyond the analysis's limit.
    std::uint64_t AllSize = 0;
    std::uint64_t AllCount = 0;
    std::vector<std::string> Notes;            // name=value lines of the report's custom information
    std::optional<std::uintptr_t> LeakAddress; // unset once two leaks start at different places
    bool FirstLeak = true;
};

// Made by Internal_ResetLeaks, gone after Internal_ShowLeaks. A plain pointer: these run after
// the program's static objects were destroyed.
TLeakCollection* collection = nullptr;

bool inModule(const TDadeviStackEntry& entry, std::initializer_list<const char*> prefixes) {
    if (!entry.Module) return false;
    const std::string& file = entry.Module->FileName;
    const std::string name = file.substr(file.rfind('/') + 1);
    for (const char* prefix : prefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

// The C library's routines that hand the memory they allocate to their caller (by the names
// of its debug information): a block of theirs is the caller's, reported at the caller's
// line. Every other block the C library or the loader allocates is their own (name service, locales, time
// zones, loaded modules, thread-local blocks of cached thread stacks), kept to the very end of the process
// and no leak of the program's.
bool allocatesForItsCaller(const TDadeviStackEntry& entry) {
    static const char* const routines[] = {
        "strdup",
        "strndup",
        "wcsdup",
        "getdelim",
        "getline",
        "asprintf",
        "vasprintf",
        "realpath",
        "scandir",
        "open_memstream",
        "tempnam",
        "get_current_dir_name",
        "canonicalize_file_name",
        "backtrace_symbols",
        // The streams and folders they open, released by fclose, pclose and closedir.
        "fopen_internal",
        "IO_new_fdopen",
        "IO_new_popen",
        "IO_fopencookie",
        "fmemopen",
        "open_wmemstream",
        "alloc_dir",
    };
    std::string_view name = entry.Procedure;
    while (name.starts_with('_'))
        name.remove_prefix(1);
    for (const char* routine : routines)
        if (name == routine) return true;
    return false;
}

// The leak catcher's own frames lie below every stack it captures and are seen only as
// leftovers in the stack; so are the C library's frames above one of its allocating routines.
bool leftBehindInTheStack(const TDadeviStackEntry& entry) {
    if (inModule(entry, {"libc.so", "ld-linux"})) return true;
    for (const char* own :
         {"allocator_hooks.cpp", "tracked_allocator.cpp", "live_list.cpp", "stack_capture.cpp"})
        if (entry.Unit == own) return true;
    return false;
}

std::string text(std::size_t id) {
    return std::string(DadeviText(Reporter().MainOptions.Texts, id));
}

} // namespace

void Internal_ResetLeaks() {
    TReporterState& state = Reporter();
    delete collection;
    collection = new TLeakCollection;
    state.Modules.Clear();
    state.RawStack.Allocate();
    state.HandledCache.Clear();
    state.Active.store(true);
}

void AddLeakNote(const std::string& name, const std::string& value) {
    if (collection) collection->Notes.push_back(name + "=" + value);
}

void Internal_AddLeak(const std::string& type, std::uint64_t size, std::uint64_t count,
                      const std::uintptr_t (&stack)[kLeakStackWords]) {
    AddLeakWithTotals(type, {size, count, size, count}, stack);
}

void AddLeakWithTotals(const std::string& type, const TLeakTotals& totals,
                       const std::uintptr_t (&stack)[kLeakStackWords]) {
    if (!collection) return;
    const std::uint64_t size = totals.Size, count = totals.Count;
    TDadeviStackList entries;
    for (std::size_t i = 0; i < kLeakStackWords && stack[i] != 0; ++i) {
        TDadeviStackEntry entry;
        entry.Address = stack[i];
        entry.ThreadId = Reporter().MainThreadId;
        entry.RaisingThread = true;
        ResolveAddress(Reporter().Modules, entry);
        if (i == 0 && inModule(entry, {"libc.so", "ld-linux"}) &&
            (entry.Kind < ekProcedure || !inModule(entry, {"libc.so"}) || !allocatesForItsCaller(entry)))
            return;
        if (entry.Kind < ekProcedure || (entries.empty() && leftBehindInTheStack(entry))) continue;
        if (entries.empty() && entry.Kind != ekLine) return; // no source line: not the program's
        entry.Leak = true;
        entry.LeakType = type.substr(0, kDadeviNameWidth);
        entry.LeakSize = size;
        entry.LeakCount = count;
        entries.push_back(std::move(entry));
    }
    // Nothing left of the program's: the C library's or the loader's own block.
    if (entries.empty()) return;
    entries.front().FirstEntry = true;
    collection->TotalSize += size;
    collection->TotalCount += count;
    collection->AllSize += totals.AllSize;
    collection->AllCount += totals.AllCount;
    if (collection->FirstLeak)
        collection->LeakAddress = stack[0];
    else if (collection->LeakAddress && *collection->LeakAddress != stack[0])
        collection->LeakAddress.reset();
    collection->FirstLeak = false;
    collection->Stack.insert(collection->Stack.end(), entries.begin(), entries.end());
}

void Internal_ShowLeaks() {
    if (!collection) return;
    const std::unique_ptr<TLeakCollection> leaks(collection);
    collection = nullptr;
    if (leaks->TotalSize == 0) return;
    TReporterState& state = Reporter();
    EMemoryLeak leak(text(txMemoryLeak) + ": " + text(txLeakTotalSize) + "=" +
                     std::to_string(leaks->TotalSize) + " - " + text(txLeakCount) + "=" +
                     std::to_string(leaks->TotalCount));
    TDispatchRequest request;
    request.Type = &typeid(EMemoryLeak);
    request.Object = &leak;
    request.Address = leaks->LeakAddress.value_or(0);
    request.OutputMode = omConsole;
    request.LeakStack = &leaks->Stack;
    // The message keeps to what was analysed; the report also gives the totals of every block.
    if (leaks->AllSize != leaks->TotalSize || leaks->AllCount != leaks->TotalCount)
        leaks->Notes.push_back("Leaks In All=" + text(txLeakTotalSize) + "=" +
                               std::to_string(leaks->AllSize) + " - " + text(txLeakCount) + "=" +
                               std::to_string(leaks->AllCount));
    request.CustomLines = &leaks->Notes;
    DispatchException(request);
    state.Active.store(false);
    state.Modules.Clear();
}

TLeakSink LeakReportSink() {
    return {
        .ResetLeaks = Internal_ResetLeaks,
        .Note = AddLeakNote,
        .AddLeak = AddLeakWithTotals,
        .ShowLeaks = Internal_ShowLeaks,
        .OwnThread = [](pid_t thread) { return thread == RunTimeLimitThreadId(); },
        .StepFailed =
            [](const std::string& message) { std::fprintf(stderr, "Error: %s\n", message.c_str()); },
    };
}
