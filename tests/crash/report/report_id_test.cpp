// The report ID: a CRC-16/XMODEM over the exception class and the located entries of the
// first entry's module.
#include "crash/report/report_id.h"
#include "crash/symbols/module_info.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TDadeviModuleInfo> Module(const std::string& fileName) {
    auto module = std::make_shared<TDadeviModuleInfo>();
    module->FileName = fileName;
    return module;
}

// Each entry is a located line in thread 10, marked as the raising thread and with the same class
// name, unless a kind or thread is passed.
TDadeviStackEntry Entry(std::shared_ptr<const TDadeviModuleInfo> module, const char* unit,
                        const char* procedure, int line, TDadeviStackEntryKind kind = ekLine,
                        pid_t thread = 10) {
    TDadeviStackEntry entry;
    entry.Kind = kind;
    entry.Module = std::move(module);
    entry.ThreadId = thread;
    entry.RaisingThread = true;
    entry.Unit = unit;
    entry.Procedure = procedure;
    entry.ClassName = "TFormTabelas";
    entry.Line = line;
    return entry;
}

TEST(ReportIdTest, IsTheXmodemCrcOfTheKnownCheckValue) {
    // This is the known check value of CRC-16/XMODEM; empty input leaves the initial value 0.
    EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3);
    EXPECT_EQ(Crc16Xmodem(""), 0x0000);
    // With no entries, the ID is just the CRC of the given text as four uppercase hex digits.
    EXPECT_EQ(ComputeReportId("123456789", {}), "31C3");
}

TEST(ReportIdTest, IsTheCrcOfTheClassThenUnitClassProcedureAndLineOfEachEntry) {
    const auto program = Module("/opt/quelvora/tabelas");
    TDadeviStackList stack = {Entry(program, "main_window.cpp", "BotCapsulasClick", 120)};
    const std::string expected = [] {
        char text[8];
        std::snprintf(text, sizeof text, "%04X",
                      Crc16Xmodem("EAccessViolationmain_window.cppTFormTabelasBotCapsulasClick120"));
        return std::string(text);
    }();
    EXPECT_EQ(ComputeReportId("EAccessViolation", stack), expected);
}

TEST(ReportIdTest, SameFaultSamePlaceGivesTheSameIdAndAnotherPlaceAnother) {
    const auto program = Module("/opt/quelvora/tabelas");
    const auto library = Module("/usr/lib/libQt6Core.so.6");
    const TDadeviStackList stack = {Entry(program, "main_window.cpp", "BotCapsulasClick", 120),
                                    Entry(library, "qobject.cpp", "activate", 400),
                                    Entry(program, "main.cpp", "main", 12)};
    const std::string id = ComputeReportId("EAccessViolation", stack);
    EXPECT_EQ(id.size(), 4u);

    // Each case changes a copy of the stack or the class and states whether the ID must stay the
    // same. Changing the library module's entry, an address, or adding a thread 11 entry keeps it.
    // Changing a line, the class, a procedure of the program's module or an entry's kind alters
    // it.
    struct {
        const char* Case;
        std::function<void(TDadeviStackList&, std::string&)> Change;
        bool SameId;
    } const cases[] = {
        {"unchanged", [](TDadeviStackList&, std::string&) {}, true},
        {"another line", [](TDadeviStackList& s, std::string&) { s[0].Line = 121; }, false},
        {"another class", [](TDadeviStackList&, std::string& c) { c = "EDivByZero"; }, false},
        {"another procedure below", [](TDadeviStackList& s, std::string&) { s[2].Procedure = "run"; }, false},
        {"another module's entry", [](TDadeviStackList& s, std::string&) { s[1].Line = 401; }, true},
        {"entries without a line", [](TDadeviStackList& s, std::string&) { s[2].Kind = ekUnit; }, false},
        {"other addresses", [](TDadeviStackList& s, std::string&) { s[0].Address += 16; }, true},
        {"another thread's entries",
         [&](TDadeviStackList& s, std::string&) {
             s.push_back(Entry(program, "worker.cpp", "Run", 9, ekLine, 11));
         },
         true},
    };
    for (const auto& c : cases) {
        TDadeviStackList changed = stack;
        std::string className = "EAccessViolation";
        c.Change(changed, className);
        // The case name is streamed, so a failing check shows which change broke the expectation.
        EXPECT_EQ(ComputeReportId(className, changed) == id, c.SameId) << c.Case;
    }
}

} // namespace
