// Whole reports that dadevi-demo's faults leave in the log file, and what the user sees of
// them: the message box and the console output.

#include "crash/report/report_format.h"
#include "crash/report/report_items.h"
#include "run_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class DemoReports : public ProgramCopyTest {
protected:
    DemoReports() : ProgramCopyTest(DADEVI_DEMO, "dadevi-demo") {}
    ChildResult runDemo(const std::string& fault) { return run({fault}); }
};

std::string item(const std::string& report, const std::string& number) {
    return ReadItem(report, number).value_or("<missing>");
}

TEST_F(DemoReports, SameFaultGivesTheSameIdAndAnotherPlaceAnotherOne) {
    for (const char* fault : {"access-violation", "access-violation", "divide-by-zero"}) {
        const ChildResult result = runDemo(fault);
        EXPECT_EQ(result.ExitCode, 1) << fault;
        const std::vector<RunRecord> saved = RecordsOf(result.Output, "LOG");
        ASSERT_EQ(saved.size(), 1u) << result.Output;
        EXPECT_EQ(saved[0].Values.at("file"), logFile_);
    }
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(item(reports[0], "2.7"), item(reports[1], "2.7"));
    EXPECT_NE(item(reports[0], "2.7"), item(reports[2], "2.7"));
    EXPECT_EQ(item(reports[0], "2.7").size(), 4u);

    // A whole report: every section, the fault's class, message and place.
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("DadeviLog 6.0.6\r\n", 0), 0u);
    for (const char* section :
         {"\r\nCall Stack Information:\r\n", "\r\nModules Information:\r\n", "\r\nProcesses Information:\r\n",
          "\r\nAssembler Information:\r\n", "\r\nRegisters:\r\n"})
        EXPECT_NE(report.find(section), std::string::npos) << section;
    EXPECT_EQ(item(report, "1.4"), "\"access-violation\"");
    EXPECT_EQ(item(report, "2.5"), "EAccessViolation");
    EXPECT_EQ(item(report, "2.6").rfind("Access violation at address ", 0), 0u);
    EXPECT_TRUE(item(report, "2.6")
                    .ends_with(" in module '" + std::filesystem::canonical(program_).string() +
                               "'. Write of address 0000000000000000."))
        << item(report, "2.6");
    EXPECT_EQ(item(report, "2.8"), "1");
    EXPECT_NE(report.find("|WriteThroughNull"), std::string::npos);
    EXPECT_NE(report.find("<-- EXCEPTION"), std::string::npos);
    EXPECT_EQ(item(reports[2], "2.5"), "EDivByZero");
}

TEST_F(DemoReports, SameFaultTwiceWithDuplicateCountingLeavesOneReportCountedTwice) {
    setOptions({"LogFlags=49"}); // count duplicates, with the modules and the assembler
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(runDemo("access-violation").ExitCode, 1);
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(item(reports[0], "2.8"), "2");
}

// The build step stores the project's version and the link time in the program file: items
// 1.3 and 1.5 say them, not the time the file was copied, and a new version of the program
// starts a new log when the log switch asks for it.
TEST_F(DemoReports, VersionAndCompilationDateAreThoseOfTheBuild) {
    const std::string options = RunChild({DADEVI_OPTIONS, program_, "show"}).Output;
    const std::size_t at = options.find("\nBuildTime=");
    ASSERT_NE(at, std::string::npos) << options;
    const std::time_t built = std::stoll(options.substr(at + 11));
    struct stat original {};
    ASSERT_EQ(stat(DADEVI_DEMO, &original), 0);
    EXPECT_GT(built, 0);
    EXPECT_LE(built, original.st_mtime) << "the link comes before the options are stored";

    setOptions({"LogFlags=52"}); // the modules and the assembler, and a new log for a new version
    EXPECT_EQ(runDemo("access-violation").ExitCode, 1);
    EXPECT_EQ(runDemo("divide-by-zero").ExitCode, 1);
    std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 2u) << "the same version keeps the log";
    EXPECT_EQ(item(reports[1], "1.3"), QUELVORA_VERSION);
    EXPECT_EQ(item(reports[1], "1.5"), FormatReportDate(built));

    setOptions({"ProgramVersion=9.8.7.6"});
    EXPECT_EQ(runDemo("access-violation").ExitCode, 1);
    reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u) << "another version starts a new log";
    EXPECT_EQ(item(reports[0], "1.3"), "9.8.7.6");
}

struct DialogCase {
    std::vector<std::string> Options;
    std::string Kind;    // the reporter's window: box, classic or detailed; empty: none
    std::string Caption; // its title
    std::string Text;    // the message it shows (the detailed dialog's is on its pages)
};

class DemoDialog : public DemoReports, public testing::WithParamInterface<DialogCase> {};

TEST_P(DemoDialog, ShowsTheWindowOfItsKind) {
    const DialogCase& expected = GetParam();
    setOptions(expected.Options);
    const ChildResult result = runDemo("qt-handler");
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0);
    const std::vector<RunRecord> shown = RecordsOf(result.Output, "DIALOG");
    ASSERT_EQ(shown.size(), expected.Kind.empty() ? 0u : 1u) << result.Output;
    if (!expected.Kind.empty()) {
        EXPECT_EQ(shown[0].Values.at("kind"), expected.Kind);
        EXPECT_EQ(shown[0].Values.at("caption"), expected.Caption);
        EXPECT_EQ(shown[0].Values.at("text"), expected.Text);
    }
    EXPECT_EQ(StoredReports(logFile_).size(), 1u) << "the report is logged after the dialog";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DemoDialog,
    testing::Values(DialogCase{{"DialogKind=0"}, "", "", ""},
                    DialogCase{{"DialogKind=1"}, "box", "Error occurred", "Thrown by an event handler"},
                    DialogCase{{"DialogKind=2"}, "classic", "dadevi-demo", "Thrown by an event handler"},
                    DialogCase{{"DialogKind=3"}, "detailed", "Error occurred", ""},
                    DialogCase{{"DialogKind=3", "Text.3=Ocorreu um erro"}, "detailed", "Ocorreu um erro", ""},
                    DialogCase{{"DialogKind=0", "Filter.0.ExceptionClassName=std::exception",
                                "Filter.0.DialogOverride=2", "Filter.0.CustomMessage=Something went wrong"},
                               "box",
                               "Error occurred",
                               "Something went wrong"}));

// The detailed dialog shows the pages that the report holds.
TEST_F(DemoReports, TheDetailedDialogShowsThePagesOfTheReport) {
    for (const auto& [logFlags, pages] :
         {std::pair{"LogFlags=48", "General,Call Stack,Modules,Processes,Assembler,CPU"},
          std::pair{"LogFlags=0", "General,Call Stack"}}) {
        setOptions({"DialogKind=3", logFlags});
        const ChildResult result = runDemo("qt-handler");
        const std::vector<RunRecord> shown = RecordsOf(result.Output, "DIALOG");
        ASSERT_EQ(shown.size(), 1u) << result.Output;
        EXPECT_EQ(shown[0].Values.at("pages"), pages) << logFlags;
    }
}

// A double free after a thread has run: the allocator aborts holding its lock and the run
// hangs at its first allocation. The time limit ends the process with a short report, and
// the next start of the program resolves it.
TEST_F(DemoReports, ACorruptedHeapEndsWithAShortReportThatTheNextStartCompletes) {
    setenv("DADEVI_RUN_TIME_LIMIT_MS", "500", 1);
    for (int attempt = 0; attempt < 50; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::filesystem::remove(logFile_);
        const ChildResult result = RunChild({program_, "heap-corruption"}, std::chrono::seconds(10));
        ASSERT_FALSE(result.TimedOut) << "the process hangs:\n" << result.Output;
        EXPECT_EQ(result.ExitCode, 1);
        const std::vector<std::string> reports = StoredReports(logFile_);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(item(reports[0], "2.2"), "EProgramAbort");
        EXPECT_EQ(item(reports[0], "2.6"), "Unresolved");
        if (HasFailure()) break;
    }
    unsetenv("DADEVI_RUN_TIME_LIMIT_MS");

    EXPECT_EQ(runDemo("caught").ExitCode, 0);
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u);
    const std::string& report = reports[0];
    EXPECT_EQ(item(report, "2.6"), "New");
    EXPECT_EQ(item(report, "2.4").size(), 4u) << "the report ID of the resolved stack";
    const std::size_t freeTwice = report.find("|FreeTwice ");
    ASSERT_NE(freeTwice, std::string::npos) << report;
    const std::size_t rowStart = report.rfind("\r\n", freeTwice);
    const std::string row = report.substr(rowStart, report.find("\r\n", freeTwice) - rowStart);
    EXPECT_NE(row.find("|dadevi-demo"), std::string::npos) << row;
    EXPECT_NE(row.find("|dadevi_demo.cpp"), std::string::npos) << row;
    EXPECT_FALSE(std::filesystem::exists(logFile_ + ".unresolved")) << "the marker goes once done";
}

// Debug information and the disassembler are opened only when a report needs them; a system
// without them still gets its report, which says what it had to leave out.
TEST_F(DemoReports, WithoutTheDebugInformationAndDisassemblyLibrariesTheReportSaysWhatIsLeftOut) {
    const std::vector<std::string> command =
        WithoutLibraries({"libdw.so.1", "libcapstone.so.4"}, {program_, "access-violation"});
    if (command.empty()) GTEST_SKIP() << "this system refuses a mount namespace";
    const ChildResult result = RunChild(command);
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u) << result.Output;
    const std::string& report = reports[0];
    EXPECT_EQ(item(report, "2.5"), "EAccessViolation");
    EXPECT_EQ(item(report, "2.7").size(), 4u);
    EXPECT_NE(report.find("|No debug information could be read (/"), std::string::npos) << report;
    EXPECT_NE(report.find("libdw.so.1: "), std::string::npos) << report;
    EXPECT_NE(report.find("\r\n; No listing: the disassembler could not be loaded (/"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\nRegisters:\r\n"), std::string::npos) << "the sections after it are whole";
}

TEST_F(DemoReports, ConsoleOutputModeWritesTheReportToStandardOutput) {
    setOptions({"DialogKind=1"});
    const ChildResult result = runDemo("manager-call"); // ExceptionManager with output mode 0
    EXPECT_EQ(result.ExitCode, 0);
    const std::size_t banner = result.Output.find("DadeviLog 6.0.6\r\n");
    ASSERT_NE(banner, std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("Type          : std::logic_error", banner), std::string::npos);
}

} // namespace
