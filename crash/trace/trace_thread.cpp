#include "crash/symbols/resolve.h"
#include "crash/trace/trace.h"

#include <unistd.h>

namespace {

bool Visible(const TDadeviStackEntry& entry) {
    return entry.Kind >= ekProcedure && entry.Kind <= ekLine;
}

// A value that looks like a return address twice in a row (an argument pushed next to the
// real one) is shown once: walking backwards, an entry equal to the next or second-next
// visible entry of the same module is hidden. The thread's own instruction, read from its
// registers, is never the stale one: a copy of it found on the stack is hidden instead.
void HideDuplicates(TDadeviStackList& list, std::size_t first) {
    if (list.size() < first + 2) return;
    for (std::size_t i = list.size() - 1; i-- > first;) {
        if (!Visible(list[i])) continue;
        int seen = 0;
        for (std::size_t j = i + 1; j < list.size() && seen < 2; ++j) {
            if (!Visible(list[j])) continue;
            ++seen;
            if (list[j].Address == list[i].Address && list[j].Module == list[i].Module) {
                list[list[i].FirstEntry ? j : i].Kind = ekNothing;
                break;
            }
        }
    }
}

} // namespace

void AppendRawTrace(TDadeviModulesList& modules, const TDadeviRawTrace& trace,
                    const TDadeviTraceFilter& filter, TDadeviStackList& list) {
    const std::size_t first = list.size();
    int index = 0, kept = 0;
    for (std::size_t i = 0; i < trace.Count(); ++i) {
        TDadeviStackEntry entry;
        entry.Address = trace[i].Address;
        entry.FirstEntry = trace[i].FirstEntry;
        entry.ThreadId = trace.ThreadId;
        entry.RaisingThread = filter.RaisingThread;
        ResolveAddress(modules, entry);
        if (!entry.FirstEntry) {
            if ((filter.KeptKinds & DadeviKindBit(entry.Kind)) == 0) continue;
            const int position = index++;
            if (filter.FirstIndex >= 0 && position < filter.FirstIndex) continue;
            if (filter.MaxCount >= 0 && kept >= filter.MaxCount) break;
            ++kept;
        }
        list.push_back(std::move(entry));
    }
    HideDuplicates(list, first);
}

void TraceThread(TDadeviModulesList& modules, std::uintptr_t firstAddress, std::uintptr_t stackStart,
                 std::uintptr_t stackEnd, const TDadeviTraceFilter& filter, pid_t threadId,
                 TDadeviStackList& list) {
    auto trace = std::make_unique<TDadeviRawTrace>();
    if (!CaptureRawTrace(*trace, firstAddress, stackStart, stackEnd, threadId) && trace->Count() == 0) return;
    AppendRawTrace(modules, *trace, filter, list);
}

__attribute__((noinline)) void TraceCurrentThread(TDadeviModulesList& modules, std::uintptr_t firstAddress,
                                                  const TDadeviTraceFilter& filter, TDadeviStackList& list) {
    auto trace = std::make_unique<TDadeviRawTrace>();
    // From this function's own frame: the first return address found is the caller's call.
    const auto stackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    CaptureRawTrace(*trace, firstAddress, stackPointer, 0, gettid());
    AppendRawTrace(modules, *trace, filter, list);
}
