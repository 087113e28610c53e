/*
 * Builds a raw trace by scanning a thread's stack word by word, either in live memory or in a copy
 * of it. Capture resets the trace and keeps errno. ReadMappings fills the code map of readable,
 * executable ranges in one pass over the maps. ScanWords then hands each stack word to Consider,
 * which keeps it only when the bytes before it form a call; it adds that call and, for a relative
 * call, the function it reaches. Find looks addresses up by binary search over the ranges that
 * pass collected.
 */
#include "crash/trace/call_instruction_x86_64.h"
#include "crash/trace/memory_map.h"
#include "crash/trace/readable_memory.h"
#include "crash/trace/trace.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kWord = sizeof(std::uintptr_t);
// Readability is tested for this much stack at a time.
constexpr std::size_t kBlock = 400;
// The first address, then at most a called function and its call per stack word.
constexpr std::size_t kMostFrames = 1 + 2 * (kDadeviMaxStackScan / kWord);

// Reads stack words either from the live stack or from a copy of it.
struct TWordSource {
    const std::uint8_t* Copy = nullptr; // null: live memory
    std::uintptr_t CopiedFrom = 0;
    std::size_t CopySize = 0;

    bool Read(std::uintptr_t address, void* buffer, std::size_t length) const {
        if (Copy == nullptr) return ReadMemory(address, buffer, length);
        // Example: a copy of 4096 bytes taken from 0x1000 accepts reads that end at or below
        // 0x2000; anything outside it answers false.
        if (address < CopiedFrom || address - CopiedFrom + length > CopySize) return false;
        std::memcpy(buffer, Copy + (address - CopiedFrom), length);
        return true;
    }
};

void Consider(TDadeviRawTrace& trace, std::uintptr_t candidate) {
    TCallSite site;
    if (!FindCallBefore(trace.Code, candidate, site)) return;
    // The reached function is added before the call site, so in the trace it comes ahead of the
    // call that led to it.
    if (site.RelativeTarget != 0) {
        const std::uintptr_t target = FollowCallTarget(trace.Code, site.RelativeTarget);
        if (target != 0) trace.Add(target, false);
    }
    trace.Add(site.Address, false);
}

void ScanWords(TDadeviRawTrace& trace, const TWordSource& source, std::uintptr_t start, std::uintptr_t end) {
    // Rounds up to a whole word, so 0x1003 becomes 0x1008. The scan is then capped at
    // kDadeviMaxStackScan bytes above the start.
    start = (start + kWord - 1) & ~(kWord - 1);
    if (end > start && end - start > kDadeviMaxStackScan) end = start + kDadeviMaxStackScan;
    trace.StackStart = start;
    trace.StackEnd = end;
    std::uintptr_t words[kBlock / kWord];
    for (std::uintptr_t block = start; block + kWord <= end; block += kBlock) {
        // The last block may be short: with 120 bytes left, 15 words are read.
        const std::size_t count = (end - block < kBlock ? end - block : kBlock) / kWord;
        const bool wholeBlock = source.Read(block, words, count * kWord);
        for (std::size_t i = 0; i < count; ++i) {
            std::uintptr_t word = words[i];
            // In an unreadable block each word is tried alone; what still fails is skipped.
            if (!wholeBlock && !source.Read(block + i * kWord, &word, kWord)) continue;
            // Values from 0 to kWord cannot be return addresses and are skipped before the
            // costlier call check.
            if (word > kWord) Consider(trace, word);
        }
    }
}

struct TMapSearch {
    TDadeviCodeMap* Code;
    std::uintptr_t Address;
    std::uintptr_t EndOfAddress = 0;
};

bool CollectMapping(const TMapping& mapping, void* context) {
    auto& search = *static_cast<TMapSearch*>(context);
    if (search.Address >= mapping.Begin && search.Address < mapping.End) search.EndOfAddress = mapping.End;
    if (search.Code == nullptr || !mapping.Readable || !mapping.Executable) return true;
    TDadeviCodeMap& code = *search.Code;
    // Adjacent executable mappings merge into one range. Past kCapacity, further ranges are
    // dropped and Find never reports them.
    if (code.Count > 0 && code.Ranges[code.Count - 1].End == mapping.Begin)
        code.Ranges[code.Count - 1].End = mapping.End;
    else if (code.Count < TDadeviCodeMap::kCapacity)
        code.Ranges[code.Count++] = {mapping.Begin, mapping.End};
    return true;
}

// Fills the code map and answers the end of the mapping holding address, in one pass.
std::uintptr_t ReadMappings(TDadeviCodeMap* code, std::uintptr_t address) {
    TMapSearch search{code, address};
    // Count is reset so that each pass rebuilds the map from scratch.
    if (code != nullptr) code->Count = 0;
    ReadMemoryMap(CollectMapping, &search);
    return search.EndOfAddress;
}

// Runs a capture with errno kept, as a signal handler must.
template <typename Scan>
bool Capture(TDadeviRawTrace& trace, std::uintptr_t firstAddress, pid_t threadId, Scan scan) {
    const int savedErrno = errno;
    trace.Clear();
    trace.ThreadId = threadId;
    trace.StackStart = trace.StackEnd = 0;
    // The first address is flagged as the first entry, which sets it apart from the return
    // addresses the scan finds.
    if (firstAddress != 0) trace.Add(firstAddress, true);
    const bool scanned = scan();
    errno = savedErrno;
    return scanned;
}

} // namespace

bool TDadeviCodeMap::Fill() {
    ReadMappings(this, 0);
    return Count > 0;
}

const TDadeviAddressRange* TDadeviCodeMap::Find(std::uintptr_t address) const {
    std::size_t low = 0, high = Count;
    // The search needs sorted, disjoint ranges, which the maps file's address order gives.
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (address < Ranges[middle].Begin)
            high = middle;
        else if (address >= Ranges[middle].End)
            low = middle + 1;
        else
            return &Ranges[middle];
    }
    return nullptr;
}

TDadeviRawTrace::TDadeviRawTrace() : Frames_(new TFrame[kMostFrames]) {}
TDadeviRawTrace::~TDadeviRawTrace() = default;

bool TDadeviRawTrace::Add(std::uintptr_t address, bool firstEntry) {
    // Once the trace is full, further frames are dropped and the caller gets false.
    if (Count_ >= kMostFrames) return false;
    Frames_[Count_++] = {address, firstEntry};
    return true;
}

std::uintptr_t StackEndOf(std::uintptr_t address) {
    const int savedErrno = errno;
    const std::uintptr_t end = ReadMappings(nullptr, address);
    errno = savedErrno;
    return end;
}

bool CaptureRawTrace(TDadeviRawTrace& trace, std::uintptr_t firstAddress, std::uintptr_t stackStart,
                     std::uintptr_t stackEnd, pid_t threadId) {
    return Capture(trace, firstAddress, threadId, [&] {
        const std::uintptr_t mappingEnd = ReadMappings(&trace.Code, stackStart);
        // When no stackEnd is given, the scan runs to the end of the mapping that holds
        // stackStart.
        const std::uintptr_t end = stackEnd != 0 ? stackEnd : mappingEnd;
        if (stackStart == 0 || end <= stackStart) return false;
        ScanWords(trace, TWordSource{}, stackStart, end);
        return true;
    });
}

bool CaptureRawTraceFromContext(TDadeviRawTrace& trace, const ucontext_t& context,
                                bool withInstructionAddress, std::uintptr_t stackEnd, pid_t threadId) {
    const auto stackPointer = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
    const auto instruction = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
    return CaptureRawTrace(trace, withInstructionAddress ? instruction : 0, stackPointer, stackEnd, threadId);
}

bool CaptureRawTraceFromCopy(TDadeviRawTrace& trace, std::uintptr_t firstAddress, const void* copy,
                             std::size_t size, std::uintptr_t copiedFrom, pid_t threadId) {
    return Capture(trace, firstAddress, threadId, [&] {
        // The copy needs no mapping end, so address 0 only fills the code map.
        ReadMappings(&trace.Code, 0);
        if (copy == nullptr || size < kWord) return false;
        const TWordSource source{static_cast<const std::uint8_t*>(copy), copiedFrom, size};
        ScanWords(trace, source, copiedFrom, copiedFrom + size);
        return true;
    });
}
