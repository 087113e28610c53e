// dadevi-demo's leak and release faults with LeakFlags set through dadevi-options: the leak
// report that the process leaves in its log file at its very end, and the release checks.

#include "crash/report/report_items.h"
#include "run_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

namespace {

// The line of the demo's source marked "fault-line: NAME".
int markedLine(const std::string& marker) {
    return MarkedLine(DADEVI_DEMO_SOURCE, marker);
}

std::string item(const std::string& report, const std::string& number) {
    return ReadItem(report, number).value_or("<missing>");
}

// Whether the report's call stack has a row of that procedure at that line (cells padded).
bool hasRow(const std::string& report, const std::string& procedure, int line) {
    return std::regex_search(report, std::regex("\\|" + procedure + " *\\|" + std::to_string(line) + "\\["));
}

// The titles of the leak groups of a report's call stack, in their order.
std::vector<std::string> leakTitles(const std::string& report) {
    std::vector<std::string> titles;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find("|+Memory Leak: ");
        if (start == std::string::npos) continue;
        std::string title = line.substr(start + 2);
        title.erase(title.find_last_not_of(" |\r") + 1);
        titles.push_back(title);
    }
    return titles;
}

// An item of the report's "Custom Information" group.
std::string customItem(const std::string& report, const std::string& name) {
    return ReadItem(report, TDadeviItemName{"Custom Information", name}).value_or("<missing>");
}

std::vector<std::string> leakReports(const std::vector<std::string>& reports) {
    std::vector<std::string> leaks;
    for (const std::string& report : reports)
        if (item(report, "2.5") == "EMemoryLeak") leaks.push_back(report);
    return leaks;
}

class LeakCatcher : public ProgramCopyTest {
protected:
    LeakCatcher() : ProgramCopyTest(DADEVI_DEMO, "dadevi-demo") {}

    // Runs a fault that ends normally and returns the leak reports it left.
    std::vector<std::string> leaksOf(const std::string& fault, const std::string& leakFlags) {
        setOptions({"LeakFlags=" + leakFlags});
        result_ = run({fault});
        EXPECT_FALSE(result_.TimedOut) << result_.Output;
        EXPECT_EQ(result_.ExitCode, 0) << result_.Output;
        EXPECT_EQ(RecordsOf(result_.Output, "END").size(), 1u) << result_.Output;
        return std::filesystem::exists(logFile_) ? leakReports(StoredReports(logFile_))
                                                 : std::vector<std::string>();
    }

    ChildResult result_;
};

TEST_F(LeakCatcher, ThreeDataBlocksFromOnePlaceAreOneLeakAtTheirSourceLine) {
    const std::vector<std::string> leaks = leaksOf("leak-data", "1");
    ASSERT_EQ(leaks.size(), 1u) << result_.Output;
    const std::string& report = leaks[0];
    EXPECT_EQ(item(report, "2.6"), "Memory Leak: Total size=36 - Count=3.");
    EXPECT_EQ(leakTitles(report), std::vector<std::string>{"Memory Leak: Type=Data; Total size=36; Count=3"});
    EXPECT_TRUE(hasRow(report, "LeakThreeDataBlocks", markedLine("leak-data"))) << report;
    // Every leak starts at one place: the report names it.
    EXPECT_NE(item(report, "2.2"), "");
    // No event is raised for the leak report, and no code or registers are written.
    EXPECT_TRUE(RecordsOf(result_.Output, "EVENT").empty()) << result_.Output;
    EXPECT_EQ(report.find("RIP: "), std::string::npos);
}

TEST_F(LeakCatcher, AnObjectIsReportedUnderItsClassWithItsBlocksMergedOnlyWithMember1) {
    struct Case {
        std::string LeakFlags;
        std::vector<std::string> Titles;
    };
    const Case cases[] = {
        {"3", {"Memory Leak: Type=TLeakedObject; Total size=74; Count=1"}},
        {"1",
         {"Memory Leak: Type=TLeakedObject; Total size=24; Count=1",
          "Memory Leak: Type=Data; Total size=20; Count=1",
          "Memory Leak: Type=Data; Total size=30; Count=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LeakFlags=" + c.LeakFlags);
        std::filesystem::remove(logFile_);
        const std::vector<std::string> leaks = leaksOf("leak-object", c.LeakFlags);
        ASSERT_EQ(leaks.size(), 1u) << result_.Output;
        EXPECT_EQ(leakTitles(leaks[0]), c.Titles) << leaks[0];
        // The object's stack starts on the line that wrote new.
        EXPECT_TRUE(hasRow(leaks[0], "LeakAnObject", markedLine("leak-object"))) << leaks[0];
        // Leaks that start at different places leave the report's address empty.
        EXPECT_EQ(item(leaks[0], "2.2").empty(), c.Titles.size() > 1);
    }
}

// The message counts what was analysed; the report also gives the totals of all the blocks.
TEST_F(LeakCatcher, OnlyTheFirst1025BlocksAreAnalysedAndTheReportGivesTheTrueTotals) {
    const std::vector<std::string> leaks = leaksOf("leak-many", "1");
    ASSERT_EQ(leaks.size(), 1u) << result_.Output;
    EXPECT_EQ(item(leaks[0], "2.6"), "Memory Leak: Total size=8200 - Count=1025.");
    EXPECT_EQ(customItem(leaks[0], "Blocks Analysed"), "1025 of 2000") << leaks[0];
    EXPECT_EQ(customItem(leaks[0], "Leaks In All"), "Total size=16000 - Count=2000") << leaks[0];
    EXPECT_EQ(customItem(leaks[0], "Blocks Not Placed"), "<missing>") << leaks[0];
    // Below the limit the report says nothing of it.
    std::filesystem::remove(logFile_);
    const std::vector<std::string> few = leaksOf("leak-data", "1");
    ASSERT_EQ(few.size(), 1u) << result_.Output;
    EXPECT_EQ(customItem(few[0], "Leaks In All"), "<missing>") << few[0];
}

// A block from realloc(NULL, n), one allocated on a coroutine's stack and the FILE of an fopen
// without fclose: each one leak at the program's line, and the program ends normally.
TEST_F(LeakCatcher, BlocksFromOtherStacksAndLibraryCallsAreReportedAtTheProgramsLine) {
    struct Case {
        std::string Fault;
        std::string Message;
        std::string Procedure;
    };
    const Case cases[] = {
        {"leak-coroutine", "Memory Leak: Total size=48 - Count=1.", "LeakOnACoroutine"},
        {"leak-realloc", "Memory Leak: Total size=64 - Count=1.", "LeakFromRealloc"},
        // 472 bytes: the C library's FILE.
        {"leak-fopen", "Memory Leak: Total size=472 - Count=1.", "LeakAnOpenFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fault);
        std::filesystem::remove(logFile_);
        const std::vector<std::string> leaks = leaksOf(c.Fault, "1");
        EXPECT_EQ(result_.Signal, 0);
        ASSERT_EQ(leaks.size(), 1u) << result_.Output;
        EXPECT_EQ(item(leaks[0], "2.6"), c.Message) << leaks[0];
        EXPECT_TRUE(hasRow(leaks[0], c.Procedure, markedLine(c.Fault))) << leaks[0];
    }
}

// A child of fork that ends with exit() reports what it allocated itself, not what it
// inherited from its parent; the parent reports its own.
TEST_F(LeakCatcher, AForkChildReportsOnlyItsOwnBlocks) {
    const std::vector<std::string> leaks = leaksOf("leak-fork-child", "1");
    ASSERT_EQ(leaks.size(), 2u) << result_.Output;
    std::map<std::string, std::string> byMessage;
    for (const std::string& report : leaks)
        byMessage[item(report, "2.6")] = report;
    ASSERT_EQ(byMessage.count("Memory Leak: Total size=24 - Count=1."), 1u) << result_.Output;
    ASSERT_EQ(byMessage.count("Memory Leak: Total size=40 - Count=1."), 1u) << result_.Output;
    EXPECT_TRUE(hasRow(byMessage["Memory Leak: Total size=24 - Count=1."], "LeakInAForkChild",
                       markedLine("leak-fork-child")));
    EXPECT_TRUE(hasRow(byMessage["Memory Leak: Total size=40 - Count=1."], "LeakInAForkChild",
                       markedLine("leak-fork-parent")));
}

// Leaks are released at the end only when no other thread can still use them: a worker that
// writes to and reallocates its blocks while the process ends never faults, and the report
// says the leaks were left alone.
TEST_F(LeakCatcher, LeaksAreNotReleasedWhileOtherThreadsRun) {
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::filesystem::remove(logFile_);
        const std::vector<std::string> leaks = leaksOf("leak-thread-at-exit", "9");
        EXPECT_EQ(result_.Signal, 0) << result_.Output;
        ASSERT_EQ(leaks.size(), 1u) << result_.Output;
        EXPECT_TRUE(hasRow(leaks[0], "KeepUsingLeakedBlocks", markedLine("leak-thread-at-exit"))) << leaks[0];
        EXPECT_EQ(customItem(leaks[0], "Leaks Not Released"), "other threads were still running") << leaks[0];
    }
    // With one thread left they are released, as before.
    std::filesystem::remove(logFile_);
    const std::vector<std::string> leaks = leaksOf("leak-data", "9");
    ASSERT_EQ(leaks.size(), 1u) << result_.Output;
    EXPECT_EQ(customItem(leaks[0], "Leaks Not Released"), "<missing>") << leaks[0];
}

// With the release checks on, blocks released one after another are held back within a bound
// of bytes too: 256 blocks of 4 MB never take a gigabyte.
TEST_F(LeakCatcher, ReleaseChecksHoldBackABoundedAmountOfMemory) {
    EXPECT_TRUE(leaksOf("release-cycle", "17").empty()) << result_.Output;
    EXPECT_TRUE(RecordsOf(result_.Output, "EVENT").empty()) << result_.Output;
    const std::vector<RunRecord> peak = RecordsOf(result_.Output, "PEAK");
    ASSERT_EQ(peak.size(), 1u) << result_.Output;
    EXPECT_LT(std::stol(peak[0].Values.at("kb")), 300L * 1024) << result_.Output;
}

TEST_F(LeakCatcher, ReleasingLeaksAtTheEndStillReportsThemAndEndsCleanly) {
    const std::vector<std::string> leaks = leaksOf("leak-data", "9");
    ASSERT_EQ(leaks.size(), 1u) << result_.Output;
    EXPECT_EQ(item(leaks[0], "2.6"), "Memory Leak: Total size=36 - Count=3.");
}

// With a dialog asked for there is no window left at the end: the report goes to the console.
TEST_F(LeakCatcher, TheLeakReportGoesToStandardOutputWhenADialogIsAskedFor) {
    setOptions({"DialogKind=2"});
    const std::vector<std::string> leaks = leaksOf("leak-data", "1");
    ASSERT_EQ(leaks.size(), 1u);
    EXPECT_NE(result_.Output.find("Memory Leak: Total size=36 - Count=3"), std::string::npos)
        << result_.Output;
}

// Off by default, and no false leaks: faults that free what they allocate end without a
// leak report, those in a window and those reported on the way included; so does a leak that
// lies in code without source lines (Qt's).
TEST_F(LeakCatcher, NoLeakReportWhereNothingLeaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"leak-data", "0"},
        {"caught", "1"},
        {"manager-call", "1"},
        {"qt-handler", "1"},
        {"overrun", "17"},
        {"double-free", "1"},
        {"rethrow-caught-manager", "1"},
        {"caught-static", "1"},
        {"leak-without-source", "1"},
        {"release-cycle", "1"},
    };
    for (const auto& [fault, flags] : cases) {
        SCOPED_TRACE(fault + " LeakFlags=" + flags);
        std::filesystem::remove(logFile_);
        EXPECT_TRUE(leaksOf(fault, flags).empty()) << result_.Output;
    }
}

// A whole run of the program ends without a leak report: its start and end with the skip
// marker (tabelas itself), and a session through a login and an editor.
class LeakCatcherOnTabelas : public ProgramCopyTest {
protected:
    LeakCatcherOnTabelas() : ProgramCopyTest(TABELAS, "tabelas") {}
};

TEST_F(LeakCatcherOnTabelas, StartAndCloseWithTheSkipMarkerLeaveNoLeakReport) {
    setOptions({"LeakFlags=1"});
    std::filesystem::create_directories(folder_ / "c" / "quelvora");
    std::filesystem::create_directories(folder_ / "program");
    std::ofstream(folder_ / "c" / "quelvora" / "SaltaTab.db").put('\n');
    std::ofstream(folder_ / "program" / "QUELVORA.INI")
        << "IP DO SERVIDOR CENTRAL.........................: 127.0.0.1\r\n";
    setenv("QUELVORA_DRIVE_C", (folder_ / "c").c_str(), 1);
    setenv("QUELVORA_PROGRAM_DIR", (folder_ / "program").c_str(), 1);
    setenv("QUELVORA_QUIT_WHEN_SHOWN", "1", 1);
    const ChildResult result = run({});
    unsetenv("QUELVORA_QUIT_WHEN_SHOWN");
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    if (std::filesystem::exists(logFile_)) {
        EXPECT_TRUE(leakReports(StoredReports(logFile_)).empty());
    }
}

class LeakCatcherOnASession : public ProgramCopyTest {
protected:
    LeakCatcherOnASession() : ProgramCopyTest(LEAK_TABELAS_CHILD, "leak_tabelas_child") {}
};

// With one object left behind on purpose, the same session shows that the catcher was at
// work and names nothing but that object.
TEST_F(LeakCatcherOnASession, ALoginAndAnEditorLeaveNoLeakReport) {
    setOptions({"LeakFlags=1"});
    for (const bool leakOne : {false, true}) {
        SCOPED_TRACE(leakOne ? "one object left behind" : "everything freed");
        std::filesystem::remove(logFile_);
        std::vector<std::string> arguments = {program_, "login"};
        if (leakOne) arguments.push_back("leave-one-object");
        const ChildResult result = RunChild(arguments, std::chrono::seconds(120));
        ASSERT_FALSE(result.TimedOut) << result.Output;
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
        EXPECT_NE(result.Output.find("DONE"), std::string::npos) << result.Output;
        const std::vector<std::string> leaks = std::filesystem::exists(logFile_)
                                                   ? leakReports(StoredReports(logFile_))
                                                   : std::vector<std::string>();
        if (!leakOne) {
            EXPECT_TRUE(leaks.empty()) << (leaks.empty() ? "" : leaks[0]);
            continue;
        }
        ASSERT_EQ(leaks.size(), 1u);
        EXPECT_EQ(leakTitles(leaks[0]),
                  std::vector<std::string>{"Memory Leak: Type=QTimer; Total size=16; Count=1"})
            << leaks[0];
    }
}

struct ReleaseCase {
    std::string Fault;
    std::string LeakFlags;
    std::string Class; // empty: silent
    std::string Message;
    std::string Procedure;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) {
    *out << c.Fault << " LeakFlags=" << c.LeakFlags;
}

class ReleaseCheck : public LeakCatcher, public testing::WithParamInterface<ReleaseCase> {};

// Reported through the dispatcher where the block was released, with member 4 only; the
// program goes on either way, and a second release never reaches the C library.
TEST_P(ReleaseCheck, IsReportedWithMember4AndTheProgramGoesOn) {
    const ReleaseCase& c = GetParam();
    leaksOf(c.Fault, c.LeakFlags);
    EXPECT_EQ(RecordsOf(result_.Output, "RELEASED").size(), 1u) << result_.Output;
    const std::vector<RunRecord> events = RecordsOf(result_.Output, "EVENT");
    if (c.Class.empty()) {
        EXPECT_TRUE(events.empty()) << result_.Output;
        return;
    }
    ASSERT_EQ(events.size(), 1u) << result_.Output;
    EXPECT_EQ(events[0].Values.at("class"), c.Class);
    EXPECT_EQ(events[0].Values.at("message"), c.Message);
    const std::vector<RunRecord> stack = RecordsOf(result_.Output, "STACK");
    ASSERT_FALSE(stack.empty()) << result_.Output;
    EXPECT_EQ(stack[0].Values.at("procedure"), c.Procedure) << result_.Output;
    EXPECT_EQ(stack[0].Values.at("line"), std::to_string(markedLine(c.Fault))) << result_.Output;
}

INSTANTIATE_TEST_SUITE_P(Faults, ReleaseCheck,
                         testing::Values(ReleaseCase{"overrun", "17", "EMemoryOverrun",
                                                     "Memory Overrun leak.", "OverrunABlock"},
                                         ReleaseCase{"overrun", "1", "", "", ""},
                                         ReleaseCase{"double-free", "17", "EMultiFree",
                                                     "Multi Free memory leak.", "ReleaseABlockTwice"},
                                         ReleaseCase{"double-free", "1", "", "", ""}));

} // namespace
