#include "crash/leaks/leak_report.h"

#include "crash/capture/dispatcher.h"
#include "crash/capture/reporter_state.h"
#include "crash/capture/thread_state.h"
#include "crash/leaks/leak_exceptions.h"
#include "crash/report/text_table.h"
#include "crash/symbols/module_info.h"
#include "crash/symbols/resolve.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

struct TLeakCollection {
    TDadeviStackList Stack;
    std::uint64_t TotalSize = 0;
    std::uint64_t TotalCount = 0;
    std::optional<std::uintptr_t> LeakAddress; // unset once two leaks start at different places
    bool FirstLeak = true;
};

// Made by Internal_ResetLeaks, gone after Internal_ShowLeaks.
std::unique_ptr<TLeakCollection> collection;

// The C library and the loader allocate on behalf of their callers (strdup, dlopen); a leak's
// stack starts at the first entry outside them, as it starts outside the leak catcher, whose
// own frames lie below every stack it captures and are only seen as leftovers in the stack.
bool systemPlumbing(const TDadeviStackEntry& entry) {
    if (entry.Module) {
        const std::string& file = entry.Module->FileName;
        const std::string name = file.substr(file.rfind('/') + 1);
        if (name.starts_with("libc.so") || name.starts_with("ld-linux")) return true;
    }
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
    collection = std::make_unique<TLeakCollection>();
    state.Modules.Clear();
    state.RawStack.Allocate();
    state.HandledCache.Clear();
    // The main thread is gone from the registry with the rest of the reporter's lists.
    if (ThisThread().Id != state.MainThreadId) state.MainThreadId = ThisThread().Id;
    state.Active.store(true);
}

void Internal_AddLeak(const std::string& type, std::uint64_t size, std::uint64_t count,
                      const std::uintptr_t (&stack)[kLeakStackWords]) {
    if (!collection) return;
    TDadeviStackList entries;
    for (std::uintptr_t address : stack) {
        if (address == 0) break;
        TDadeviStackEntry entry;
        entry.Address = address;
        entry.ThreadId = Reporter().MainThreadId;
        entry.RaisingThread = true;
        ResolveAddress(Reporter().Modules, entry);
        if (entry.Kind < ekProcedure || (entries.empty() && systemPlumbing(entry))) continue;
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
    if (collection->FirstLeak)
        collection->LeakAddress = stack[0];
    else if (collection->LeakAddress && *collection->LeakAddress != stack[0])
        collection->LeakAddress.reset();
    collection->FirstLeak = false;
    collection->Stack.insert(collection->Stack.end(), entries.begin(), entries.end());
}

void Internal_ShowLeaks() {
    if (!collection) return;
    std::unique_ptr<TLeakCollection> leaks = std::move(collection);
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
    DispatchException(request);
    state.Active.store(false);
    state.Modules.Clear();
}

TLeakSink LeakReportSink() {
    return {
        .ResetLeaks = Internal_ResetLeaks,
        .AddLeak = Internal_AddLeak,
        .ShowLeaks = Internal_ShowLeaks,
        .StepFailed =
            [](const std::string& message) { std::fprintf(stderr, "Error: %s\n", message.c_str()); },
    };
}
