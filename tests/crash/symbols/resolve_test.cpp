// Resolving addresses of this program and of a system library, and each secondary source.
#include "crash/symbols/debug_info_source.h"
#include "crash/symbols/resolve.h"

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

// Marked noipa so it stays a real call: its return address then lies inside the caller, just after
// the call, and stepping back a few bytes from it lands on the call's own line.
__attribute__((noipa)) std::uintptr_t CalledForItsReturnAddress() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

// The line of KnownFunction's signature. Its call comes three lines below, and the first test
// expects that as Line and as LineOffset 3.
constexpr int kKnownFunctionLine = __LINE__ + 1;
__attribute__((noipa)) std::uintptr_t KnownFunction() {
    // The padding keeps the call below the signature, so the function's line and the call's line
    // differ.
    volatile int padding = 0;
    (void)padding;
    // Storing through a volatile stops the call from becoming a tail jump. The return address
    // therefore stays inside KnownFunction and not in its caller.
    volatile std::uintptr_t address = CalledForItsReturnAddress();
    return address;
}

class TKnownClass {
public:
    __attribute__((noipa)) std::uintptr_t Method();
};

// Two lines below is the call inside Method, the line NamesTheClassOfAMethod expects.
constexpr int kMethodCallLine = __LINE__ + 2;
std::uintptr_t TKnownClass::Method() {
    volatile std::uintptr_t address = CalledForItsReturnAddress();
    return address;
}

namespace {

// readlink does not terminate the buffer, so the length builds the string. A failed call gives an
// empty path, and longer paths are cut at 4096 bytes.
std::string ProgramPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The static module list is shared by every test that calls this, so modules read by one test are
// reused by the next.
TDadeviStackEntry Resolve(std::uintptr_t address) {
    static TDadeviModulesList modules;
    TDadeviStackEntry entry;
    entry.Address = address;
    ResolveAddress(modules, entry);
    return entry;
}

TEST(Resolve, FindsFileAndLineOfAFunctionOfTheProgram) {
    // Subtracting 5 from the return address moves it back into the call instruction, which belongs
    // to the call's line. The return address itself could resolve to the following line.
    const TDadeviStackEntry entry = Resolve(KnownFunction() - 5);
    EXPECT_EQ(entry.Kind, ekLine);
    EXPECT_EQ(entry.Unit, "resolve_test.cpp");
    EXPECT_EQ(entry.ClassName, "");
    EXPECT_EQ(entry.Procedure, "KnownFunction");
    EXPECT_EQ(entry.Line, kKnownFunctionLine + 3);
    EXPECT_EQ(entry.LineOffset, 3);
    ASSERT_TRUE(entry.Module);
    EXPECT_EQ(entry.Module->ModuleType, mtExecutable);
    EXPECT_EQ(entry.Module->FileName, ProgramPath());
    EXPECT_GT(entry.Module->FileSize, 0u);
    EXPECT_GT(entry.Module->FileTime, 0);
    EXPECT_FALSE(entry.Module->BuildId.empty());
}

TEST(Resolve, NamesTheClassOfAMethod) {
    TKnownClass object;
    const TDadeviStackEntry entry = Resolve(object.Method() - 5);
    EXPECT_EQ(entry.Kind, ekLine);
    EXPECT_EQ(entry.ClassName, "TKnownClass");
    EXPECT_EQ(entry.Procedure, "Method");
    EXPECT_EQ(entry.Line, kMethodCallLine);
}

// The RTLD_NOLOAD attempt reuses zlib when it is already loaded. Only otherwise is it loaded here.
TEST(Resolve, NamesAnExportedFunctionOfALibraryWithoutDebugInformation) {
    // zlib: exports and no debug information.
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (zlib == nullptr) zlib = dlopen("libz.so.1", RTLD_NOW);
    ASSERT_NE(zlib, nullptr);
    void* function = dlsym(zlib, "zlibVersion");
    ASSERT_NE(function, nullptr);
    // The +1 puts the address inside the exported function rather than on its first byte.
    const TDadeviStackEntry entry = Resolve(reinterpret_cast<std::uintptr_t>(function) + 1);
    ASSERT_TRUE(entry.Module);
    EXPECT_EQ(entry.Module->ModuleType, mtLibrary);
    EXPECT_NE(entry.Module->FileName.find("libz.so"), std::string::npos);
    EXPECT_EQ(entry.Module->FileDescription, "libz.so.1");
    EXPECT_FALSE(entry.Module->Version.empty());
    // With zlib's debug information present, the entry would carry a line rather than only the
    // exported name, so the checks below would not apply.
    if (entry.Module->DebugInfo || entry.Module->SecondaryDebugInfo)
        GTEST_SKIP() << "this machine has zlib's debug information or symbols";
    EXPECT_EQ(entry.Kind, ekProcedure);
    EXPECT_EQ(entry.Procedure, "zlibVersion");
    EXPECT_EQ(entry.Unit, "");
    EXPECT_EQ(entry.Line, 0);
}

TEST(Resolve, ReadsTheSeparateDebugFileOfALibrary) {
    // Resolving getpid exercises the C library, whose lines can only come from a separate debug
    // file.
    const TDadeviStackEntry entry = Resolve(reinterpret_cast<std::uintptr_t>(&getpid) + 1);
    ASSERT_TRUE(entry.Module);
    EXPECT_EQ(entry.Module->FileDescription, "libc.so.6");
    if (entry.Module->DebugInfo || !entry.Module->SecondaryDebugInfo)
        GTEST_SKIP() << "the C library's debug information is not in a separate file here";
    EXPECT_EQ(entry.Kind, ekLine);
    EXPECT_NE(entry.Procedure.find("getpid"), std::string::npos);
    EXPECT_GT(entry.Line, 0);
}

// A heap address lies in no loaded module's file, so nothing is found and no module is attached.
TEST(Resolve, KnowsNothingOfAnAddressOutsideEveryModule) {
    auto heap = std::make_unique<int>(0);
    const TDadeviStackEntry entry = Resolve(reinterpret_cast<std::uintptr_t>(heap.get()));
    EXPECT_EQ(entry.Kind, ekNothing);
    EXPECT_FALSE(entry.Module);
}

// Two functions of this program must give the very same module object. After those lookups exactly
// one module is listed, and a list that changed nothing on disk keeps it. A fresh list must find
// the module by handle without an address lookup first.
TEST(Resolve, ListsEachModuleOnceAndFindsItByHandle) {
    TDadeviModulesList modules;
    EXPECT_EQ(modules.FindByAddress(reinterpret_cast<std::uintptr_t>(&KnownFunction)),
              modules.FindByAddress(reinterpret_cast<std::uintptr_t>(&CalledForItsReturnAddress)));
    const auto program = modules.FindByAddress(reinterpret_cast<std::uintptr_t>(&KnownFunction));
    ASSERT_TRUE(program);
    EXPECT_EQ(modules.Snapshot().size(), 1u);
    EXPECT_EQ(modules.FindByHandle(program->Handle), program);
    modules.DropChanged(); // nothing changed on disk
    EXPECT_EQ(modules.Snapshot().size(), 1u);
    TDadeviModulesList fresh;
    const auto byHandle = fresh.FindByHandle(program->Handle);
    ASSERT_TRUE(byHandle);
    EXPECT_EQ(byHandle->FileName, program->FileName);
}

TEST(Resolve, ListsTheExportedFunctionsOfTheProgram) {
    const auto module = Resolve(reinterpret_cast<std::uintptr_t>(&KnownFunction)).Module;
    ASSERT_TRUE(module);
    const TDadeviFunctionInfo* function =
        module->Functions.Find(reinterpret_cast<std::uintptr_t>(&KnownFunction) + 2);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(DemangleSymbol(function->Name.c_str()), "KnownFunction()");
    EXPECT_EQ(function->Start, reinterpret_cast<std::uintptr_t>(&KnownFunction));
}

TEST(Resolve, ReadsTheSymbolTable) {
    const auto module = Resolve(reinterpret_cast<std::uintptr_t>(&KnownFunction)).Module;
    auto source = OpenDebugInfoWithSymbolTable(ProgramPath());
    ASSERT_TRUE(source);
    TDebugAnswer answer;
    TKnownClass object;
    // The symbol table works in file addresses, so the module's load bias is subtracted. Address 1
    // lies in no function, so that lookup fails.
    ASSERT_TRUE(source->Lookup(object.Method() - 5 - module->LoadBias, answer));
    EXPECT_EQ(answer.QualifiedName, "TKnownClass::Method()");
    EXPECT_FALSE(source->Lookup(1, answer));
}

// The map below has an object section starting 0x1100 with size 0x80, so it ends at 0x1180. It
// also has a function section whose name stands on a line of its own above its address.
TEST(Resolve, ReadsALinkerMapFile) {
    const std::string path = testing::TempDir() + "resolve_test_" + std::to_string(getpid()) + ".map";
    std::ofstream(path) << "Memory Configuration\n\n"
                           "Linker script and memory map\n\n"
                           ".text           0x0000000000001040      0x400\n"
                           " .text          0x0000000000001040       0x22 /usr/lib/x86_64-linux-gnu/Scrt1.o\n"
                           "                0x0000000000001040                _start\n"
                           " .text          0x0000000000001100       0x80 CMakeFiles/t.dir/stack_scan.cpp.o\n"
                           "                0x0000000000001100                quelvora::TScanner::Scan(int)\n"
                           "                0x0000000000001140                stack_scan::Consider()\n"
                           " .text._ZN4Unit4TFoo3BarEv\n"
                           "                0x0000000000001200       0x10 libx.a(unit.o)\n"
                           ".data           0x0000000000004000       0x10\n"
                           "                0x0000000000004000                some_data\n";
    auto source = OpenDebugInfoWithMapFile(path);
    // The lookups below still succeed after the file is removed, so everything they need is read
    // when the source is opened.
    std::remove(path.c_str());
    ASSERT_TRUE(source);
    struct {
        std::uintptr_t Address;
        const char* Unit;
        const char* Name;
    } const cases[] = {
        {0x1050, "Scrt1", "_start"},
        {0x1100, "stack_scan.cpp", "quelvora::TScanner::Scan(int)"},
        {0x113F, "stack_scan.cpp", "quelvora::TScanner::Scan(int)"},
        {0x1150, "stack_scan.cpp", "stack_scan::Consider()"},
        {0x1205, "unit", "Unit::TFoo::Bar()"},
    };
    // 0x1050 falls in Scrt1.o's range, and the unit is the object name without ".o". 0x113F is the
    // last byte before Consider at 0x1140, so it is still Scan. 0x1205 lies in the section of
    // mangled name _ZN4Unit4TFoo3BarEv, whose demangled form names the function.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        TDebugAnswer answer;
        ASSERT_TRUE(source->Lookup(c.Address, answer));
        EXPECT_EQ(answer.Unit, c.Unit);
        EXPECT_EQ(answer.QualifiedName, c.Name);
    }
    TDebugAnswer answer;
    EXPECT_FALSE(source->Lookup(0x1180, answer)); // past the object's section
    EXPECT_FALSE(source->Lookup(0x4000, answer)); // data
    EXPECT_FALSE(OpenDebugInfoWithMapFile(path));
}

} // namespace
