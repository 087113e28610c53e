#include "crash/leaks/leak_analysis.h"

#include "crash/dispatch/exception_object.h"
#include "crash/leaks/readable_pages.h"
#include "crash/leaks/tracked_allocator.h"
#include "crash/trace/call_instruction_x86_64.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <istream>
#include <map>
#include <stdexcept>
#include <tuple>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

// Bytes after an allocation call searched for the constructor call that follows it.
constexpr std::uintptr_t kConstructorCallReach = 64;

struct TAnalysis {
    TLiveList& List;
    std::uint8_t Flags;
    const TLeakSink& Sink;
    TReadablePages Pages;
    TDadeviCodeMap Code;
    std::vector<TLeakBlock*> Blocks; // in allocation order, read once the list is known readable
    std::vector<std::string> Types;  // per block: "Data" or the object's class name
    // Per block: the total size and the number of blocks of its group.
    std::vector<std::uint64_t> GroupSize;
    std::vector<std::uint64_t> GroupCount;
    // Per block: the same with the blocks beyond the limit that come from the same place.
    std::vector<std::uint64_t> AllSize;
    std::vector<std::uint64_t> AllCount;
    // Per block: its stack A's first word as captured, and the block its group was merged into.
    std::vector<std::uintptr_t> FirstWord;
    std::vector<std::size_t> MergedInto;
    std::vector<std::size_t> BeyondTheLimit; // live blocks left out of the analysis
    std::size_t LiveBlocks = 0;

    bool Flag(TLeakFlag flag) const { return (Flags >> flag) & 1u; }
    bool Live(std::size_t i) const { return Blocks[i]->State == lsLive; }
    bool IsObject(std::size_t i) const { return Types[i] != "Data"; }
};

template <typename Step> void runStep(TAnalysis& analysis, const char* name, Step&& step) {
    try {
        step();
    } catch (...) {
        analysis.Sink.StepFailed(LeakStepFailureText(name));
    }
}

std::uintptr_t vtableOf(const std::type_info& type) {
    std::uintptr_t vtable;
    std::memcpy(&vtable, &type, sizeof vtable);
    return vtable;
}

// The type information vtables of the C++ runtime: a type_info has one of these as its first
// word.
bool isTypeInfoVtable(std::uintptr_t vtable) {
    static const std::uintptr_t known[] = {
        vtableOf(typeid(std::exception)),     // no base class
        vtableOf(typeid(std::runtime_error)), // one base class
        vtableOf(typeid(std::iostream)),      // several base classes
    };
    return std::find(std::begin(known), std::end(known), vtable) != std::end(known);
}

// A polymorphic object's class from its vtable's type information, else "Data".
std::string classOf(TAnalysis& analysis, TLeakBlock& block) {
    if (block.Kind != lkObject || block.Size < sizeof(void*)) return "Data";
    const auto vtable = *static_cast<const std::uintptr_t*>(block.Data());
    std::uintptr_t prefix[2];
    if (vtable % sizeof(void*) != 0 || !analysis.Pages.Read(vtable - sizeof prefix, prefix, sizeof prefix))
        return "Data";
    const std::uintptr_t offsetToTop = prefix[0], typeInfo = prefix[1];
    std::uintptr_t typeInfoVtable = 0;
    if (offsetToTop != 0 || !analysis.Pages.Read(typeInfo, &typeInfoVtable, sizeof typeInfoVtable) ||
        !isTypeInfoVtable(typeInfoVtable))
        return "Data";
    return ClassNameOf(*reinterpret_cast<const std::type_info*>(typeInfo));
}

// Keeps the words that are return addresses of call instructions, as the calls' addresses.
void cleanStack(TAnalysis& analysis, std::uintptr_t (&stack)[kLeakStackWords]) {
    std::size_t kept = 0;
    for (std::uintptr_t word : stack) {
        TCallSite site;
        if (word == 0 || !FindCallBefore(analysis.Code, word, site)) continue;
        if (site.RelativeTarget != 0 && !analysis.Code.Find(site.RelativeTarget)) continue;
        stack[kept++] = site.Address;
    }
    for (std::size_t i = kept; i < kLeakStackWords; ++i)
        stack[i] = 0;
}

// The constructor call that follows the allocation call of an object in the same function.
std::uintptr_t constructorCallAfter(TAnalysis& analysis, std::uintptr_t allocationCall) {
    TCallSite allocation;
    if (allocationCall == 0) return 0;
    // The allocation call's own length: its return address is the first candidate's floor.
    std::uintptr_t floor = allocationCall + 1;
    for (std::uintptr_t end = allocationCall + 2; end <= allocationCall + 16; ++end)
        if (FindCallBefore(analysis.Code, end, allocation) && allocation.Address == allocationCall) {
            floor = end;
            break;
        }
    for (std::uintptr_t end = floor + 2; end <= floor + kConstructorCallReach; ++end) {
        TCallSite site;
        if (FindCallBefore(analysis.Code, end, site) && site.Address >= floor) return site.Address;
    }
    return 0;
}

// The C library keeps the buffers of the standard streams to the very end and never frees
// them: they are no leak of the program's. Neither are the blocks a child of fork inherited.
void purgeInvalidLeaks(TAnalysis& analysis) {
    const std::uint64_t generation = LeakGeneration();
    for (TLeakBlock* block : analysis.Blocks)
        if (block->State == lsLive && block->Generation != generation) block->State = lsRemoved;
    for (FILE* stream : {stdin, stdout, stderr}) {
        if (!stream || !stream->_IO_buf_base) continue;
        for (TLeakBlock* block : analysis.Blocks)
            if (block->State == lsLive && block->Data() == stream->_IO_buf_base) block->State = lsRemoved;
    }
}

void removeExtraLeaks(TAnalysis& analysis) {
    int counted = 0;
    for (std::size_t i = 0; i < analysis.Blocks.size(); ++i) {
        if (!analysis.Live(i)) continue;
        ++analysis.LiveBlocks;
        if (++counted <= kLeakAnalysisLimit) continue;
        analysis.Blocks[i]->State = lsRemoved;
        analysis.BeyondTheLimit.push_back(i);
    }
}

void purgeCallStacks(TAnalysis& analysis) {
    for (std::size_t i = 0; i < analysis.Blocks.size(); ++i) {
        TLeakBlock& block = *analysis.Blocks[i];
        if (block.State != lsLive) continue;
        cleanStack(analysis, block.StackA);
        cleanStack(analysis, block.StackB);
        if (block.StackA[0] == 0) std::copy(std::begin(block.StackB), std::end(block.StackB), block.StackA);
        // An object's stack starts at its constructor call, on the line that wrote new.
        if (analysis.IsObject(i))
            if (const std::uintptr_t call = constructorCallAfter(analysis, block.StackA[0]))
                block.StackA[0] = call;
    }
}

void countAllLeaks(TAnalysis& analysis) {
    for (std::size_t i = 0; i < analysis.Blocks.size(); ++i) {
        if (!analysis.Live(i)) continue;
        const TLeakBlock& first = *analysis.Blocks[i];
        for (std::size_t j = i + 1; j < analysis.Blocks.size(); ++j) {
            TLeakBlock& later = *analysis.Blocks[j];
            if (later.State != lsLive || later.StackA[0] != first.StackA[0] || later.Size != first.Size ||
                analysis.Types[j] != analysis.Types[i])
                continue;
            analysis.GroupSize[i] += analysis.GroupSize[j];
            analysis.GroupCount[i] += analysis.GroupCount[j];
            analysis.MergedInto[j] = i;
            later.State = lsRemoved;
        }
    }
}

bool continuesFrom(const std::uintptr_t (&son)[kLeakStackWords],
                   const std::uintptr_t (&object)[kLeakStackWords]) {
    if (object[0] == 0) return false;
    for (std::size_t i = 1; i + 1 < kLeakStackWords; ++i) // positions 1 to 33
        if (son[i] == object[0] && son[i + 1] == object[1]) return true;
    return false;
}

bool isSon(const TLeakBlock& son, const TLeakBlock& object) {
    if (continuesFrom(son.StackA, object.StackA)) return true;
    return object.StackA[0] == object.StackB[0] && continuesFrom(son.StackB, object.StackB);
}

void mergeSons(TAnalysis& analysis, std::size_t object) {
    TLeakBlock& parent = *analysis.Blocks[object];
    for (std::size_t j = object + 1; j < analysis.Blocks.size(); ++j) {
        TLeakBlock& son = *analysis.Blocks[j];
        if (son.State != lsLive || !isSon(son, parent)) continue;
        if (analysis.IsObject(j)) mergeSons(analysis, j);
        analysis.GroupSize[object] += analysis.GroupSize[j];
        analysis.MergedInto[j] = object;
        son.State = lsRemoved;
    }
}

void removeLeaksSons(TAnalysis& analysis) {
    for (std::size_t i = 0; i < analysis.Blocks.size(); ++i)
        if (analysis.Live(i) && analysis.IsObject(i)) mergeSons(analysis, i);
}

// The blocks beyond the limit are counted with the leak that an analysed block of the same
// place (the same first stack word as captured), size and kind became; the others are told
// apart as not placed.
void countBeyondTheLimit(TAnalysis& analysis) {
    if (analysis.BeyondTheLimit.empty()) return;
    std::map<std::tuple<std::uintptr_t, std::uint64_t, std::uint8_t>, std::size_t> places;
    for (std::size_t i = 0; i < analysis.FirstWord.size(); ++i) {
        std::size_t leak = i;
        while (analysis.MergedInto[leak] != leak)
            leak = analysis.MergedInto[leak];
        if (analysis.Live(leak))
            places.try_emplace({analysis.FirstWord[i], analysis.Blocks[i]->Size, analysis.Blocks[i]->Kind},
                               leak);
    }
    std::uint64_t otherSize = 0, otherCount = 0;
    for (std::size_t j : analysis.BeyondTheLimit) {
        const TLeakBlock& block = *analysis.Blocks[j];
        const auto place = places.find({block.StackA[0], block.Size, block.Kind});
        if (place == places.end()) {
            otherSize += block.Size;
            ++otherCount;
            continue;
        }
        analysis.AllSize[place->second] += block.Size;
        ++analysis.AllCount[place->second];
    }
    analysis.Sink.Note("Blocks Analysed",
                       std::to_string(kLeakAnalysisLimit) + " of " + std::to_string(analysis.LiveBlocks));
    if (otherCount > 0)
        analysis.Sink.Note("Blocks Not Placed",
                           std::to_string(otherCount) + " blocks, " + std::to_string(otherSize) + " bytes");
}

// Threads of the program other than the calling one: the leaks may still be theirs to use.
// A thread that has just finished its work may still be listed for a moment while it ends
// (a detached one, or one whose end another thread waited for): it is given that moment.
bool otherThreadsRunning(const TLeakSink& sink) {
    const auto othersListed = [&sink] {
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return true;
        bool others = false;
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const auto id = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
            if (id != gettid() && !(sink.OwnThread && sink.OwnThread(id))) others = true;
        }
        closedir(tasks);
        return others;
    };
    constexpr int kChecks = 20;
    for (int check = 1; check < kChecks; ++check) {
        if (!othersListed()) return false;
        const timespec step{0, 10'000'000};
        nanosleep(&step, nullptr);
    }
    return othersListed();
}

void handleAnyLeak(TAnalysis& analysis, bool notReleased) {
    bool first = true;
    for (std::size_t i = 0; i < analysis.Blocks.size(); ++i) {
        TLeakBlock& block = *analysis.Blocks[i];
        if (block.State != lsLive || block.StackA[0] == 0) continue;
        if (first) {
            analysis.Sink.ResetLeaks();
            runStep(analysis, "CountBeyondTheLimit", [&] { countBeyondTheLimit(analysis); });
            if (notReleased) analysis.Sink.Note("Leaks Not Released", "other threads were still running");
        }
        first = false;
        try {
            const TLeakTotals totals{analysis.GroupSize[i], analysis.GroupCount[i],
                                     analysis.GroupSize[i] + analysis.AllSize[i],
                                     analysis.GroupCount[i] + analysis.AllCount[i]};
            analysis.Sink.AddLeak(analysis.Types[i], totals, block.StackA);
        } catch (...) {
            // One leak that cannot be added leaves the others to be reported.
        }
    }
    if (!first) analysis.Sink.ShowLeaks();
}

void freeAllLeaks(TAnalysis& analysis) {
    // Blocks the report run released meanwhile were only marked (TrackedRelease).
    while (TLeakBlock* block = analysis.List.Head) {
        analysis.List.UnlinkLocked(block);
        block->State = lsReleased;
        __libc_free(block->Start());
    }
}

} // namespace

std::string LeakStepFailureText(const std::string& step) {
    return "Error in DLeaks \"" + step + "\" section.";
}

void AnalyseLeaks(TLiveList& list, std::uint8_t leakFlags, const TLeakSink& sink) {
    TAnalysis analysis{.List = list,
                       .Flags = leakFlags,
                       .Sink = sink,
                       .Pages = {},
                       .Code = {},
                       .Blocks = {},
                       .Types = {},
                       .GroupSize = {},
                       .GroupCount = {},
                       .AllSize = {},
                       .AllCount = {},
                       .FirstWord = {},
                       .MergedInto = {},
                       .BeyondTheLimit = {},
                       .LiveBlocks = 0};
    bool locked = false;
    runStep(analysis, "Initialize the Memory Pages Cache", [&] { analysis.Code.Fill(); });
    runStep(analysis, "Lock AllocatedList_Lock", [&] {
        list.Lock.Lock();
        locked = true;
    });
    // Memory handed back to another manager already: nothing to analyse.
    if (list.Head &&
        analysis.Pages.Readable(reinterpret_cast<std::uintptr_t>(list.Head), sizeof(TLeakBlock))) {
        for (TLeakBlock* block = list.Head; block; block = block->Next)
            analysis.Blocks.push_back(block);
        runStep(analysis, "PurgeInvalidLeaks", [&] { purgeInvalidLeaks(analysis); });
        runStep(analysis, "RemoveExtraLeaks", [&] { removeExtraLeaks(analysis); });
        for (TLeakBlock* block : analysis.Blocks) {
            analysis.Types.push_back(block->State == lsLive ? classOf(analysis, *block) : "Data");
            analysis.GroupSize.push_back(block->Size);
            analysis.GroupCount.push_back(1);
            analysis.AllSize.push_back(0);
            analysis.AllCount.push_back(0);
            analysis.FirstWord.push_back(block->StackA[0]);
            analysis.MergedInto.push_back(analysis.MergedInto.size());
        }
        runStep(analysis, "PurgeCallStacks", [&] { purgeCallStacks(analysis); });
        runStep(analysis, "CountAllLeaks", [&] { countAllLeaks(analysis); });
        if (analysis.Flag(lkMergeSons))
            runStep(analysis, "RemoveLeaksSons", [&] { removeLeaksSons(analysis); });
        // Released only when no other thread is left that could still use them; asked again
        // before they go, should the report run have left one behind.
        const bool release = analysis.Flag(lkFreeLeaksAtEnd);
        const bool othersAtFirst = release && otherThreadsRunning(sink);
        runStep(analysis, "HandleAnyLeak", [&] { handleAnyLeak(analysis, othersAtFirst); });
        if (release && !othersAtFirst && !otherThreadsRunning(sink))
            runStep(analysis, "FreeAllLeaks", [&] { freeAllLeaks(analysis); });
    }
    if (locked) runStep(analysis, "Unlock AllocatedList_Lock", [&] { list.Lock.Unlock(); });
    runStep(analysis, "Free The Memory Pages Cache", [&] { analysis.Pages.Clear(); });
}
