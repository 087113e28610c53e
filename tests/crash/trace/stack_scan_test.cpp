// The stack scan over handmade stacks: planted return addresses, duplicates, unreadable
// pages and the size limit; and the call forms it recognises, on handmade code.
#include "crash/trace/call_instruction_x86_64.h"
#include "crash/trace/memory_map.h"
#include "crash/trace/trace.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Return addresses of real calls of this file, to plant on a handmade stack.
__attribute__((noipa)) std::uintptr_t ReturnAddressHere() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

__attribute__((noipa)) std::uintptr_t OtherReturnAddressHere() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

// The call of ReturnAddressHere sits two lines below, so this is the line ExpectCallOf expects for
// the call entry of PlantedCallerA; keeping the constant right above the function keeps the two in
// step when lines move.
constexpr int kLineA = __LINE__ + 2;
__attribute__((noipa)) std::uintptr_t PlantedCallerA() {
    // The volatile local makes the function store the result after the call returns, so the call
    // cannot become a tail jump and its return address lies inside PlantedCallerA.
    volatile std::uintptr_t address = ReturnAddressHere();
    return address;
}

constexpr int kLineB = __LINE__ + 2;
__attribute__((noipa)) std::uintptr_t PlantedCallerB() {
    volatile std::uintptr_t address = OtherReturnAddressHere();
    return address;
}

// Calls the same function as PlantedCallerA from another place, so two planted addresses give
// equal called-function entries.
__attribute__((noipa)) std::uintptr_t PlantedCallerC() {
    volatile std::uintptr_t address = ReturnAddressHere();
    return address;
}

// mprotect works in whole pages, so every offset and size given to Protect is a multiple of this.
const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// Anonymous memory filled with words that are no return addresses.
class TMemory {
public:
    // The mapping is made writable whatever the protection asked, because the fill below needs to
    // write; the requested protection is applied only afterwards. Each word gets a value that
    // differs by its index, so no two words of the filler are equal.
    TMemory(std::size_t size, int protection = PROT_READ | PROT_WRITE) : Size_(size) {
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // EXPECT rather than ASSERT: googletest's fatal assertions need a function returning void,
        // which a constructor is not.
        EXPECT_NE(base, MAP_FAILED);
        Base_ = static_cast<std::uint8_t*>(base);
        for (std::size_t i = 0; i < size / 8; ++i)
            Word(i * 8) = 0x1111000000000000ULL + i;
        if (protection != (PROT_READ | PROT_WRITE)) Protect(0, size, protection);
    }
    ~TMemory() { munmap(Base_, Size_); }
    // The offset is in bytes, not words: Word(64) is the ninth word.
    std::uintptr_t& Word(std::size_t offset) { return *reinterpret_cast<std::uintptr_t*>(Base_ + offset); }
    std::uint8_t* Bytes(std::size_t offset) { return Base_ + offset; }
    std::uintptr_t Address(std::size_t offset) const {
        return reinterpret_cast<std::uintptr_t>(Base_) + offset;
    }
    // The offset and size must be page multiples. An ASSERT here returns only from this helper,
    // and the calling test goes on.
    void Protect(std::size_t offset, std::size_t size, int protection) {
        ASSERT_EQ(mprotect(Base_ + offset, size, protection), 0);
    }

private:
    std::uint8_t* Base_ = nullptr;
    std::size_t Size_;
};

// One list shared by every scan in this file, built on the first call as a function-local static.
TDadeviModulesList& Modules() {
    static TDadeviModulesList modules;
    return modules;
}

// A first address of 0 gives no entry for a thread's own instruction, so the list comes from stack
// words alone; 4242 is stamped on each entry as its thread id.
TDadeviStackList Scan(std::uintptr_t begin, std::uintptr_t end, const TDadeviTraceFilter& filter = {}) {
    TDadeviStackList list;
    TraceThread(Modules(), 0, begin, end, filter, 4242, list);
    return list;
}

// Entries of a kind below ekProcedure are dropped; the counts the tests expect are of what
// remains.
std::vector<TDadeviStackEntry> VisibleOf(const TDadeviStackList& list) {
    std::vector<TDadeviStackEntry> visible;
    for (const TDadeviStackEntry& entry : list)
        if (entry.Kind >= ekProcedure) visible.push_back(entry);
    return visible;
}

// A planted relative call gives the called function, then the call itself.
void ExpectCallOf(const std::vector<TDadeviStackEntry>& visible, std::size_t at, std::uintptr_t returnAddress,
                  const char* caller, int line) {
    // Each planted return address R yields two visible entries: the called function, then the call
    // itself at R - 5, the length of a call rel32. For example, R = 0x1005 puts the call entry at
    // 0x1000, with LineOffset 1.
    ASSERT_GE(visible.size(), at + 2);
    // Of the callers passed here, only PlantedCallerA calls ReturnAddressHere; PlantedCallerB
    // calls OtherReturnAddressHere.
    EXPECT_EQ(visible[at].Procedure,
              caller == std::string("PlantedCallerA") ? "ReturnAddressHere" : "OtherReturnAddressHere");
    EXPECT_EQ(visible[at].LineOffset, 0);
    EXPECT_EQ(visible[at + 1].Address, returnAddress - 5);
    EXPECT_EQ(visible[at + 1].Kind, ekLine);
    EXPECT_EQ(visible[at + 1].Unit, "stack_scan_test.cpp");
    EXPECT_EQ(visible[at + 1].Procedure, caller);
    EXPECT_EQ(visible[at + 1].Line, line);
    EXPECT_EQ(visible[at + 1].LineOffset, 1);
}

// Words 72 and 80 must give no entries, so the four visible entries are two for each planted
// address, in the order of their stack offsets: 64 before 400.
TEST(StackScan, FindsPlantedReturnAddressesInOrder) {
    TMemory stack(kPage);
    const std::uintptr_t a = PlantedCallerA(), b = PlantedCallerB();
    stack.Word(64) = a;
    stack.Word(72) =
        reinterpret_cast<std::uintptr_t>(&PlantedCallerA);     // a function's start is no return address
    stack.Word(80) = reinterpret_cast<std::uintptr_t>(&stack); // nor is a pointer to data
    stack.Word(400) = b;
    const TDadeviStackList list = Scan(stack.Address(0), stack.Address(kPage));
    const std::vector<TDadeviStackEntry> visible = VisibleOf(list);
    ASSERT_EQ(visible.size(), 4u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
    ExpectCallOf(visible, 2, b, "PlantedCallerB", kLineB);
    // Every entry, hidden ones included, carries the thread id given; none is the first entry,
    // since no first address was passed.
    for (const TDadeviStackEntry& entry : list) {
        EXPECT_EQ(entry.ThreadId, 4242);
        EXPECT_FALSE(entry.RaisingThread);
        EXPECT_FALSE(entry.FirstEntry);
        ASSERT_TRUE(entry.Module);
        EXPECT_EQ(entry.Module->ModuleType, mtExecutable);
    }
}

TEST(StackScan, ShowsARepeatedReturnAddressOnce) {
    TMemory stack(kPage);
    const std::uintptr_t a = PlantedCallerA();
    stack.Word(64) = a;
    stack.Word(72) = a; // an argument that looks like the return address beside it
    // Two visible entries, not four: the second copy of a adds nothing.
    const std::vector<TDadeviStackEntry> visible = VisibleOf(Scan(stack.Address(0), stack.Address(kPage)));
    ASSERT_EQ(visible.size(), 2u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
}

TEST(StackScan, HidesACalledFunctionSeenAgainTwoEntriesLater) {
    // Two calls of one function: its entry made for the first call equals the one made
    // for the second, two visible entries later, and is hidden.
    TMemory stack(kPage);
    const std::uintptr_t a = PlantedCallerA();
    const std::uintptr_t c = PlantedCallerC();
    stack.Word(64) = a;
    stack.Word(128) = c;
    const std::vector<TDadeviStackEntry> visible = VisibleOf(Scan(stack.Address(0), stack.Address(kPage)));
    // The scan yields ReturnAddressHere and PlantedCallerA for a, then ReturnAddressHere and
    // PlantedCallerC for c; the first ReturnAddressHere equals the third entry and is hidden,
    // leaving three.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[0].Procedure, "PlantedCallerA");
    EXPECT_EQ(visible[1].Procedure, "ReturnAddressHere");
    EXPECT_EQ(visible[2].Procedure, "PlantedCallerC");
}

TEST(StackScan, SkipsUnreadablePages) {
    TMemory stack(3 * kPage);
    const std::uintptr_t a = PlantedCallerA(), b = PlantedCallerB();
    stack.Word(8) = a;
    stack.Word(2 * kPage + 16) = b;
    // The middle page is unreadable; b on the third page is found only if the scan passes over it.
    stack.Protect(kPage, kPage, PROT_NONE);
    const std::vector<TDadeviStackEntry> visible =
        VisibleOf(Scan(stack.Address(0), stack.Address(3 * kPage)));
    ASSERT_EQ(visible.size(), 4u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
    ExpectCallOf(visible, 2, b, "PlantedCallerB", kLineB);
}

TEST(StackScan, SkipsUnreadableWordsInsideABlock) {
    // The unreadable page starts in the middle of a 400-byte block.
    TMemory stack(2 * kPage);
    const std::uintptr_t a = PlantedCallerA();
    // a sits in the last readable word, 192 bytes after the start of the scan.
    stack.Word(kPage - 8) = a;
    stack.Protect(kPage, kPage, PROT_NONE);
    const std::vector<TDadeviStackEntry> visible =
        VisibleOf(Scan(stack.Address(kPage - 200), stack.Address(2 * kPage)));
    ASSERT_EQ(visible.size(), 2u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
}

// The mapping is 256 KiB, larger than the limit, so it is the limit and not the end of the mapping
// that stops the scan before b.
TEST(StackScan, ReadsAtMost102400BytesAboveTheStart) {
    TMemory stack(256 * 1024);
    const std::uintptr_t a = PlantedCallerA(), b = PlantedCallerB();
    stack.Word(kDadeviMaxStackScan - 8) = a; // the last word inside the limit
    stack.Word(kDadeviMaxStackScan) = b;     // the first word beyond it
    const std::vector<TDadeviStackEntry> visible =
        VisibleOf(Scan(stack.Address(0), stack.Address(256 * 1024)));
    ASSERT_EQ(visible.size(), 2u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
}

// With only ekLine kept, the kept entries here are ReturnAddressHere, PlantedCallerA,
// OtherReturnAddressHere and PlantedCallerB. FirstIndex 1 skips the first and MaxCount 2 keeps the
// next two, as checked below.
TEST(StackScan, KeepsTheKindsAndTheRangeAskedFor) {
    TMemory stack(kPage);
    stack.Word(64) = PlantedCallerA();
    stack.Word(128) = PlantedCallerB();
    TDadeviTraceFilter filter;
    filter.KeptKinds = DadeviKindBit(ekLine);
    filter.FirstIndex = 1;
    filter.MaxCount = 2;
    filter.RaisingThread = true;
    const TDadeviStackList list = Scan(stack.Address(0), stack.Address(kPage), filter);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Procedure, "PlantedCallerA");
    EXPECT_EQ(list[1].Procedure, "OtherReturnAddressHere");
    EXPECT_TRUE(list[0].RaisingThread);

    // Resetting the filter clears FirstIndex, MaxCount and RaisingThread; the scan makes no
    // ekModule entries, so keeping only that kind leaves nothing.
    filter = {};
    filter.KeptKinds = DadeviKindBit(ekModule);
    EXPECT_TRUE(Scan(stack.Address(0), stack.Address(kPage), filter).empty());
}

TEST(StackScan, StartsWithTheFirstAddress) {
    TMemory stack(kPage);
    stack.Word(64) = PlantedCallerA();
    // Subtracting 5 from a return address inside PlantedCallerB gives its call instruction, so the
    // thread's own entry names PlantedCallerB.
    const std::uintptr_t first = PlantedCallerB() - 5;
    TDadeviStackList list;
    TraceThread(Modules(), first, stack.Address(0), stack.Address(kPage), {}, 7, list);
    // The first entry, then the called-function and call entries of a.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].FirstEntry);
    EXPECT_EQ(list[0].Address, first);
    EXPECT_EQ(list[0].Procedure, "PlantedCallerB");
    EXPECT_FALSE(list[1].FirstEntry);
}

// A thread stopped on the first instruction of a function it just called: the return address
// on its stack names that same function again.
TEST(StackScan, KeepsTheThreadsOwnInstructionWhenTheStackNamesItAgain) {
    TMemory stack(kPage);
    stack.Word(64) = PlantedCallerA();
    const std::vector<TDadeviStackEntry> scanned = VisibleOf(Scan(stack.Address(0), stack.Address(kPage)));
    ASSERT_FALSE(scanned.empty());
    // The address of the called-function entry for a lies in ReturnAddressHere, the function the
    // planted call entered.
    const std::uintptr_t called = scanned[0].Address;
    EXPECT_EQ(scanned[0].Procedure, "ReturnAddressHere");

    TDadeviStackList list;
    TraceThread(Modules(), called, stack.Address(0), stack.Address(kPage), {}, 7, list);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0].FirstEntry);
    EXPECT_GE(list[0].Kind, ekProcedure);
    EXPECT_EQ(list[0].Procedure, "ReturnAddressHere");
    const std::vector<TDadeviStackEntry> visible = VisibleOf(list);
    // The thread's instruction and the stack's entry for that same address appear once, not twice.
    EXPECT_EQ(
        std::count_if(visible.begin(), visible.end(), [&](const auto& e) { return e.Address == called; }), 1);
}

TEST(StackScan, ScansACopyAsTheStackItWasCopiedFrom) {
    TMemory stack(kPage);
    const std::uintptr_t a = PlantedCallerA();
    stack.Word(256) = a;
    // Only the copy keeps a; zeroing the live word next shows that the scan reads the copy, while
    // its addresses are counted from stack.Address(0).
    std::vector<std::uint8_t> copy(stack.Bytes(0), stack.Bytes(0) + kPage);
    stack.Word(256) = 0; // the live stack moved on
    auto trace = std::make_unique<TDadeviRawTrace>();
    ASSERT_TRUE(CaptureRawTraceFromCopy(*trace, 0, copy.data(), copy.size(), stack.Address(0), 9));
    TDadeviStackList list;
    AppendRawTrace(Modules(), *trace, {}, list);
    const std::vector<TDadeviStackEntry> visible = VisibleOf(list);
    ASSERT_EQ(visible.size(), 2u);
    ExpectCallOf(visible, 0, a, "PlantedCallerA", kLineA);
    EXPECT_EQ(visible[1].ThreadId, 9);
}

// Changing the second page's protection splits the anonymous mapping in two, so the mapping
// holding offset 10 ends at the page boundary.
TEST(StackScan, FindsTheEndOfTheMappingHoldingTheStart) {
    TMemory stack(2 * kPage);
    stack.Protect(kPage, kPage, PROT_READ); // a mapping of its own
    EXPECT_EQ(StackEndOf(stack.Address(10)), stack.Address(kPage));
    int local = 0;
    // The end of a thread's stack lies above any of its locals.
    EXPECT_GT(StackEndOf(reinterpret_cast<std::uintptr_t>(&local)), reinterpret_cast<std::uintptr_t>(&local));
}

// Handmade code: each case's bytes end at a return address in an executable page.
struct TCallCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    // The number of bytes before the return address that form the call.
    int CallLength; // 0: not a call
};

// Calls through registers and memory, with and without prefixes and displacements, must be found;
// the instructions whose CallLength is 0 must not.
const TCallCase kCallCases[] = {
    {"call rel32", {0xE8, 0x10, 0x00, 0x00, 0x00}, 5},
    {"call rax", {0xFF, 0xD0}, 2},
    {"call r11", {0x41, 0xFF, 0xD3}, 3},
    {"notrack call rax", {0x3E, 0xFF, 0xD0}, 3},
    {"call [rax]", {0xFF, 0x10}, 2},
    {"call [rsi]", {0xFF, 0x16}, 2},
    {"call [rax + 8]", {0xFF, 0x50, 0x08}, 3},
    {"call [r9 + 8]", {0x41, 0xFF, 0x51, 0x08}, 4},
    {"call [rax + 0x100]", {0xFF, 0x90, 0x00, 0x01, 0x00, 0x00}, 6},
    {"call [rsp]", {0xFF, 0x14, 0x24}, 3},
    {"call [rsp + 8]", {0xFF, 0x54, 0x24, 0x08}, 4},
    {"call [rsp + 0x100]", {0xFF, 0x94, 0x24, 0x00, 0x01, 0x00, 0x00}, 7},
    {"call [rax + rbx * 8 + 0x10]", {0xFF, 0x54, 0xD8, 0x10}, 4},
    {"mov rdi, rax", {0x48, 0x89, 0xC7}, 0},
    {"jmp rel32", {0xE9, 0x10, 0x00, 0x00, 0x00}, 0},
    {"jmp rax", {0xFF, 0xE0}, 0},
    {"ret", {0xC3}, 0},
};

// Page 0 is filled with 0xCC, int3, so the bytes in front of each case are none of the forms
// tested.
class TCodePages {
public:
    // Page 0 holds code, page 1 data that the code refers to.
    TCodePages() : Memory_(2 * kPage) { std::memset(Memory_.Bytes(0), 0xCC, kPage); }
    std::uint8_t* Code(std::size_t offset) { return Memory_.Bytes(offset); }
    std::uintptr_t Address(std::size_t offset) const { return Memory_.Address(offset); }
    std::uintptr_t& Data(std::size_t offset) { return Memory_.Word(kPage + offset); }
    // The map is filled after page 0 becomes executable, so that it sees the code page as code.
    void Seal() {
        Memory_.Protect(0, kPage, PROT_READ | PROT_EXEC);
        ASSERT_TRUE(Map.Fill());
    }
    // Only the low 32 bits are written, in the machine's little-endian order, as a disp32 or rel32
    // field.
    void PutInt32(std::size_t offset, std::int64_t value) {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(Code(offset), &v, 4);
    }

    TDadeviCodeMap Map;

private:
    TMemory Memory_;
};

TEST(CallInstruction, RecognisesTheCallForms) {
    auto pages = std::make_unique<TCodePages>();
    for (std::size_t i = 0; i < std::size(kCallCases); ++i) {
        const std::vector<std::uint8_t>& bytes = kCallCases[i].Bytes;
        // Case i takes a 32-byte slot and ends at offset 24 of it; the 17 slots fit in one page.
        std::memcpy(pages->Code(i * 32 + 24 - bytes.size()), bytes.data(), bytes.size());
    }
    pages->Seal();
    for (std::size_t i = 0; i < std::size(kCallCases); ++i) {
        SCOPED_TRACE(kCallCases[i].Name);
        const std::uintptr_t returnAddress = pages->Address(i * 32 + 24);
        TCallSite site;
        const bool found = FindCallBefore(pages->Map, returnAddress, site);
        EXPECT_EQ(found, kCallCases[i].CallLength != 0);
        if (found) {
            EXPECT_EQ(site.Address, returnAddress - kCallCases[i].CallLength);
            // Only call rel32 has a target known from its bytes: its displacement of 0x10 counts
            // from the return address.
            EXPECT_EQ(site.RelativeTarget, kCallCases[i].Bytes[0] == 0xE8 ? returnAddress + 0x10 : 0);
        }
    }
}

TEST(CallInstruction, AcceptsCallThroughAPointerOnlyWhenThePointerIsReadable) {
    auto pages = std::make_unique<TCodePages>();
    const std::uint8_t call[] = {0xFF, 0x15};
    std::memcpy(pages->Code(26), call, 2); // readable slot: the data page
    // The displacement counts from the end of the instruction at offset 32, so the slot read is
    // the first word of the data page.
    pages->PutInt32(28, static_cast<std::int64_t>(pages->Address(kPage)) -
                            static_cast<std::int64_t>(pages->Address(32)));
    std::memcpy(pages->Code(90), call, 2); // a slot 2 GiB away, where nothing is mapped here
    pages->PutInt32(92, 0x7FFFFF00);
    pages->Seal();
    TCallSite site;
    ASSERT_TRUE(FindCallBefore(pages->Map, pages->Address(32), site));
    EXPECT_EQ(site.Address, pages->Address(26));
    // Either nothing is found before offset 96, or a call other than the one at 90.
    EXPECT_FALSE(FindCallBefore(pages->Map, pages->Address(96), site) && site.Address == pages->Address(90));
}

TEST(CallInstruction, IgnoresAddressesOutsideExecutableCode) {
    TMemory data(kPage);
    std::memcpy(data.Bytes(16), "\xE8\x00\x00\x00\x00", 5);
    TDadeviCodeMap map;
    ASSERT_TRUE(map.Fill());
    TCallSite site;
    // The bytes form a call, but the data page is not executable, so nothing is found.
    EXPECT_FALSE(FindCallBefore(map, data.Address(21), site));
}

TEST(CallInstruction, FollowsImportStubsToTheFunction) {
    auto pages = std::make_unique<TCodePages>();
    const std::uint8_t function[] = {0x55, 0x48, 0x89, 0xE5};              // push rbp; mov rbp, rsp
    const std::uint8_t jumpSlot[] = {0xFF, 0x25};                          // jmp [rip + disp32]
    const std::uint8_t plt[] = {0xF3, 0x0F, 0x1E, 0xFA, 0xF2, 0xFF, 0x25}; // endbr64; bnd jmp [rip + disp32]
    std::memcpy(pages->Code(512), function, sizeof function);
    pages->Data(0) = pages->Address(512);
    std::memcpy(pages->Code(0), jumpSlot, 2); // stub through the data page to the function
    pages->PutInt32(2, static_cast<std::int64_t>(pages->Address(kPage)) -
                           static_cast<std::int64_t>(pages->Address(6)));
    std::memcpy(pages->Code(64), plt, sizeof plt);
    // The prefixed stub spans offsets 64 to 74; its displacement counts from 75 to the same slot.
    pages->PutInt32(71, static_cast<std::int64_t>(pages->Address(kPage)) -
                            static_cast<std::int64_t>(pages->Address(75)));
    pages->Code(128)[0] = 0xE9; // a thunk jumping to the first stub
    // The jump ends at offset 133, so -133 lands on the stub at offset 0, which leads on to the
    // function.
    pages->PutInt32(129, -133);
    std::memcpy(pages->Code(192), "\xE8\x00\x00\x00\x00", 5); // a target that starts with a call
    std::memcpy(pages->Code(256), jumpSlot, 2);               // a stub whose slot points nowhere
    // This slot holds an address where no code lies.
    pages->Data(8) = 0x10;
    pages->PutInt32(258, static_cast<std::int64_t>(pages->Address(kPage + 8)) -
                             static_cast<std::int64_t>(pages->Address(262)));
    pages->Seal();

    // Each stub or thunk is followed to offset 512, a function itself stays as it is, and the code
    // at 192, the stub at 256 and the data page all give 0.
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(0)), pages->Address(512));
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(64)), pages->Address(512));
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(128)), pages->Address(512));
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(512)), pages->Address(512));
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(192)), 0u);
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(256)), 0u);
    EXPECT_EQ(FollowCallTarget(pages->Map, pages->Address(kPage)), 0u); // data, no code
}

// The module of a fault is named by the file mapped at its address, found without
// allocating (it runs in the signal handler).
TEST(MemoryMapTest, NamesTheFileMappedAtAnAddress) {
    char path[4096];
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    ASSERT_TRUE(MappedFileOf(ReturnAddressHere(), path, sizeof path));
    EXPECT_EQ(std::string(path), program);
    // A function of a shared library (the sanitizers put their own in front of libc's).
    const auto library = reinterpret_cast<std::uintptr_t>(&std::strlen);
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(library), &info), 0);
    ASSERT_TRUE(MappedFileOf(library, path, sizeof path));
    EXPECT_EQ(std::string(path), std::filesystem::canonical(info.dli_fname).string());
    EXPECT_NE(std::string(path), program);

    // The path is cut to the buffer: 7 characters and the terminator, and the call still reports
    // success.
    char cut[8];
    ASSERT_TRUE(MappedFileOf(ReturnAddressHere(), cut, sizeof cut));
    EXPECT_EQ(std::string(cut), program.substr(0, sizeof cut - 1));

    const long page = sysconf(_SC_PAGESIZE);
    void* anonymous = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    // An anonymous mapping has no file, and address 0 has no mapping; both give false.
    EXPECT_FALSE(MappedFileOf(reinterpret_cast<std::uintptr_t>(anonymous), path, sizeof path));
    munmap(anonymous, page);
    EXPECT_FALSE(MappedFileOf(0, path, sizeof path));
}

} // namespace
