// The report run in a program with the reporter built in, started as a child process:
// the burst rule, termination and restart, the freeze watchdog, and the log's limit.

#include "crash/gui/outside_notice.h"
#include "crash/report/report_items.h"
#include "run_test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

class ReportRun : public ProgramCopyTest {
protected:
    ReportRun() : ProgramCopyTest(REPORT_RUN_CHILD, "report_run_child") {}
};

struct BurstCase {
    int Action;
    int ExitCode;
    std::size_t Reported; // runs the program saw return
    bool Ended;
};

class BurstRule : public ReportRun, public testing::WithParamInterface<BurstCase> {};

TEST_P(BurstRule, TenReportsWithinAMinute) {
    const BurstCase& expected = GetParam();
    setOptions({"BurstAction=" + std::to_string(expected.Action), "BurstCount=10", "BurstMinutes=1"});
    const ChildResult result = run({"reports", "10"});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, expected.ExitCode) << result.Output;
    EXPECT_EQ(RecordsOf(result.Output, "REPORTED").size(), expected.Reported) << result.Output;
    EXPECT_EQ(RecordsOf(result.Output, "END").size(), expected.Ended ? 1u : 0u);
    EXPECT_EQ(StoredReports(logFile_).size(), 10u) << "the tenth report is saved before the end";
}

INSTANTIATE_TEST_SUITE_P(Actions, BurstRule,
                         testing::Values(BurstCase{1, 1, 9, false}, // terminate after the tenth run
                                         BurstCase{0, 0, 10, true}));

TEST_F(ReportRun, FilterActionTerminateEndsTheProgramAfterItsReport) {
    setOptions({"Filter.0.ExceptionClassName=std::runtime_error", "Filter.0.Action=1"});
    const ChildResult result = run({"reports", "3"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(RecordsOf(result.Output, "REPORTED").empty()) << result.Output;
    EXPECT_EQ(StoredReports(logFile_).size(), 1u);
}

// The restarted program is an orphan in a session of its own: this test process adopts it
// (as subreaper), so that it can wait for it and nothing is left running.
TEST_F(ReportRun, RestartStartsTheProgramAgainWithItsArgumentsAndFolder) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    setOptions({"Filter.0.ExceptionClassName=std::runtime_error", "Filter.0.Action=2"});
    const fs::path workFolder = folder_ / "work folder";
    fs::create_directories(workFolder);
    const ChildResult result =
        RunChild({"/bin/sh", "-c",
                  "cd '" + workFolder.string() + "' && exec '" + program_ + "' restart 'two words' x"});
    const std::vector<RunRecord> starts = RecordsOf(result.Output, "START");
    ASSERT_EQ(starts.size(), 2u) << result.Output;
    const pid_t restarted = std::stoi(starts[1].Values.at("pid"));
    int status = 0;
    EXPECT_EQ(waitpid(restarted, &status, 0), restarted);
    EXPECT_EQ(result.ExitCode, 1) << "the first program ends with exit code 1";
    EXPECT_TRUE(RecordsOf(result.Output, "NOT-RESTARTED").empty()) << result.Output;
    EXPECT_NE(starts[0].Values.at("pid"), starts[1].Values.at("pid"));
    for (const RunRecord& start : starts) {
        EXPECT_EQ(start.Values.at("cwd"), workFolder.string());
        EXPECT_EQ(start.Values.at("args"), "restart|two words|x");
    }
    EXPECT_EQ(RecordsOf(result.Output, "END").size(), 1u) << "the restarted program runs to its end";
    EXPECT_EQ(StoredReports(logFile_).size(), 1u);
}

struct FreezeCase {
    int BlockMilliseconds;
    std::size_t Reports;
};

class FreezeWatchdog : public ReportRun, public testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeWatchdog, ReportsAMainThreadBlockedPastTheTimeOutOnce) {
    const FreezeCase& expected = GetParam();
    setOptions({"FreezeWatchEnabled=1", "FreezeTimeoutSeconds=1"});
    const ChildResult result = run({"freeze", std::to_string(expected.BlockMilliseconds)});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    const std::vector<RunRecord> events = RecordsOf(result.Output, "EVENT");
    ASSERT_EQ(events.size(), expected.Reports) << result.Output;
    EXPECT_EQ(RecordsOf(result.Output, "UNBLOCKED").size(), 1u) << "the main thread runs on";
    EXPECT_EQ(RecordsOf(result.Output, "END").size(), 1u);
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), expected.Reports);
    if (expected.Reports == 0) return;
    EXPECT_EQ(events[0].Values.at("class"), "EFrozenApplication");
    EXPECT_EQ(events[0].Values.at("message"), "The application seems to be frozen.");
    EXPECT_EQ(events[0].Values.at("main"), "1") << "counts as raised by the main thread";
    EXPECT_EQ(ReadItem(reports[0], "2.6").value_or(""), "The application seems to be frozen.");
    EXPECT_NE(reports[0].find("|*Exception Thread: ID=" + events[0].Values.at("thread")), std::string::npos);
    EXPECT_NE(reports[0].find("[Main]"), std::string::npos);
    EXPECT_NE(reports[0].find("|BlockMainThread"), std::string::npos) << "the main thread's stack:\n"
                                                                      << reports[0];
}

INSTANTIATE_TEST_SUITE_P(Blocks, FreezeWatchdog,
                         testing::Values(FreezeCase{2500, 1}, // past the time-out of one second
                                         FreezeCase{300, 0}));

TEST_F(ReportRun, ThreadsHeldDuringTheRunRunOnAfterIt) {
    setOptions({"ThreadFlags=92"}); // hold plain threads (member 2) during the run
    const ChildResult result = run({"worker"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(RecordsOf(result.Output, "WORKER-RUNS").size(), 1u) << result.Output;
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("|*Running Thread: ID="), std::string::npos)
        << "the worker's stack is traced too";
}

TEST_F(ReportRun, ThreadTitlesNameTheDynamicClassAndTheSystemsNameOfTheThread) {
    const ChildResult result = run({"named-threads"});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 1u);
    // A bar in a name would split the table's row: it is shown as "?".
    EXPECT_NE(reports[0].find("; Class=TPumpThread (pump?thread)"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("; Class=(plain-counter)"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[0].find("Class=QThread"), std::string::npos) << reports[0];
}

TEST_F(ReportRun, MessageBoxOfAnotherThreadsExceptionShowsInTheInterfaceThread) {
    setOptions({"DialogKind=1"});
    const ChildResult result = run({"thread-box"});
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(RecordsOf(result.Output, "REPORTED").size(), 1u) << result.Output;
    const std::vector<RunRecord> boxes = RecordsOf(result.Output, "DIALOG");
    ASSERT_EQ(boxes.size(), 1u) << result.Output;
    EXPECT_EQ(boxes[0].Values.at("text"), "Report number 1");
}

// The processes started from this file whose arguments hold the marker, with their arguments
// (tests running at the same time start the same program).
std::vector<std::pair<pid_t, std::vector<std::string>>> ProcessesOf(const fs::path& program,
                                                                    const std::string& marker) {
    std::vector<std::pair<pid_t, std::vector<std::string>>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline");
        std::vector<std::string> arguments;
        for (std::string argument; std::getline(file, argument, '\0');)
            arguments.push_back(argument);
        const auto marked = [&marker](const std::string& argument) {
            return argument.find(marker) != std::string::npos;
        };
        if (!arguments.empty() && arguments[0] == program.string() &&
            std::any_of(arguments.begin() + 1, arguments.end(), marked))
            found.emplace_back(std::stoi(name), std::move(arguments));
    }
    return found;
}

// The interface thread is busy past the hand-off's two seconds when another thread reports:
// the user is told at once by a box of a program of its own, which outlives the program, and
// by the program's own box once the interface thread is back.
TEST_F(ReportRun, ABusyInterfaceThreadStillLetsTheUserKnowAtOnceAndLater) {
    const fs::path notice = DADEVI_NOTICE;
    setenv("DADEVI_NOTICE_PROGRAM", DADEVI_NOTICE, 1); // the tests' environment starts none
    setOptions({"DialogKind=1"});
    const ChildResult result = run({"busy-box", "3000"});
    unsetenv("DADEVI_NOTICE_PROGRAM");
    const auto notices = ProcessesOf(notice, logFile_);
    for (const auto& [pid, arguments] : notices)
        kill(pid, SIGKILL);
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(RecordsOf(result.Output, "REPORTED").size(), 1u) << result.Output;
    EXPECT_EQ(StoredReports(logFile_).size(), 1u);

    ASSERT_EQ(notices.size(), 1u) << "the box shown from outside the program";
    ASSERT_EQ(notices[0].second.size(), 3u);
    EXPECT_EQ(notices[0].second[1], "Error occurred");
    const std::string& told = notices[0].second[2];
    EXPECT_TRUE(told.starts_with("Report number 1\n\n")) << told;
    EXPECT_NE(told.find("did not answer in time"), std::string::npos) << told;
    EXPECT_NE(told.find(logFile_), std::string::npos) << told;

    const std::vector<RunRecord> boxes = RecordsOf(result.Output, "DIALOG");
    ASSERT_EQ(boxes.size(), 1u) << "the program's own box, once its interface thread is back\n"
                                << result.Output;
    EXPECT_TRUE(boxes[0].Values.at("text").starts_with("Report number 1\\n\\n"))
        << boxes[0].Values.at("text");
    EXPECT_NE(boxes[0].Values.at("text").find("did not answer in time"), std::string::npos);
}

// An argument of a process holds at most 128 KiB: a longer message is cut, at a character's start.
TEST(OutsideNotice, AMessageLongerThanAnArgumentCanHoldIsCutAndStillShown) {
    std::string message;
    for (int i = 0; i < 100000; ++i)
        message += "\xc3\xa9"; // é, 200,000 bytes in all
    setenv("DADEVI_NOTICE_PROGRAM", DADEVI_NOTICE, 1);
    const bool started = ShowNoticeOutside("Error occurred", message);
    unsetenv("DADEVI_NOTICE_PROGRAM");
    ASSERT_TRUE(started);
    std::vector<std::pair<pid_t, std::vector<std::string>>> notices;
    for (int wait = 0; wait < 100 && notices.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        notices = ProcessesOf(DADEVI_NOTICE, message.substr(0, 1000));
    }
    for (const auto& [pid, arguments] : notices)
        kill(pid, SIGKILL);
    ASSERT_EQ(notices.size(), 1u);
    const std::string& shown = notices[0].second.at(2);
    EXPECT_LT(shown.size(), 40u * 1024);
    EXPECT_TRUE(shown.ends_with("\xc3\xa9\u2026")) << "cut between two characters";
    EXPECT_EQ(shown.compare(0, 1000, message, 0, 1000), 0);
}

// The program reports with the windowed output mode but has no widget application: the
// run is in console mode, the report goes to standard output and no failure is recorded.
TEST_F(ReportRun, WithoutAWidgetApplicationTheReportGoesToStandardOutput) {
    setOptions({"DialogKind=1"});
    const ChildResult result = RunChild({"/bin/sh", "-c", "exec \"$0\" reports 1 2>&1", program_});
    EXPECT_EQ(result.ExitCode, 0);
    const std::size_t banner = result.Output.find("DadeviLog 6.0.6\r\n");
    ASSERT_NE(banner, std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("Message       : Report number 1.\r\n", banner), std::string::npos)
        << result.Output;
    EXPECT_EQ(result.Output.find("eeShowError"), std::string::npos) << result.Output;
    EXPECT_EQ(result.Output.find("Cannot show"), std::string::npos) << result.Output;
    EXPECT_EQ(StoredReports(logFile_).size(), 1u);
}

TEST_F(ReportRun, LogKeepsTheNewestReportsUpToItsLimit) {
    setOptions({"LogMaxReports=32", "BurstAction=0"});
    ASSERT_EQ(run({"reports", "33"}).ExitCode, 0);
    const std::vector<std::string> reports = StoredReports(logFile_);
    ASSERT_EQ(reports.size(), 32u);
    EXPECT_EQ(ReadItem(reports.front(), "8.1").value_or(""), "2") << "the oldest went";
    EXPECT_EQ(ReadItem(reports.back(), "8.1").value_or(""), "33");
}

} // namespace
