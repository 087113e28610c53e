// dadevi-demo raises each fault in a child process; its output says what the reporter's
// events received.

#include "child_process.h"
#include "run_test_support.h"
#include "temporary_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using Fields = std::map<std::string, std::string>;

// The line of the demo's source marked "fault-line: NAME".
int markedLine(const std::string& marker) {
    return MarkedLine(DADEVI_DEMO_SOURCE, marker);
}

ChildResult runDemo(const std::string& fault, const std::string& program = DADEVI_DEMO) {
    return RunChild({program, fault});
}

struct FaultCase {
    std::string Fault;
    int Events;       // reports expected
    std::string Kind; // "unhandled" or "handled"
    std::string Class;
    int ExitCode;      // how the program ends
    bool WorkerThread; // raised in a thread that then ends with exit code 1
    std::string Procedure;
    std::string Marker; // the marked line must be among the first entries; empty: the procedure only
    bool MarkerFirst =
        false; // the stack starts right at the marked line: no frame of the reporter or unwinder
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.Fault;
}

class DemoFault : public testing::TestWithParam<FaultCase> {};

// Entries of the call stack searched for the faulting function (hidden duplicates aside).
constexpr int kFirstEntries = 10;

TEST_P(DemoFault, IsCapturedOnceInItsThreadWithItsSourceLine) {
    const FaultCase& expected = GetParam();
    const ChildResult result = runDemo(expected.Fault);
    ASSERT_FALSE(result.TimedOut) << result.Output;
    EXPECT_EQ(result.ExitCode, expected.ExitCode) << result.Output;
    const std::string& records = result.Output;
    const std::vector<RunRecord> faults = RecordsOf(records, "FAULT");
    const std::vector<RunRecord> events = RecordsOf(records, "EVENT");
    ASSERT_EQ(faults.size(), 1u) << result.Output;
    ASSERT_EQ(static_cast<int>(events.size()), expected.Events) << result.Output;
    if (expected.WorkerThread) {
        const std::vector<RunRecord> exits = RecordsOf(records, "THREAD-EXIT");
        ASSERT_EQ(exits.size(), 1u) << result.Output;
        EXPECT_EQ(exits[0].Values.at("code"), "1");
        EXPECT_EQ(RecordsOf(records, "END").size(), 1u) << "the program goes on after its thread ended";
    }
    if (expected.Events == 0) return;

    const Fields& event = events[0].Values;
    EXPECT_EQ(event.at("kind"), expected.Kind);
    EXPECT_EQ(event.at("class"), expected.Class);
    EXPECT_EQ(event.at("thread"), faults[0].Values.at("thread")) << "reported in the raising thread";
    EXPECT_EQ(event.at("runner"), event.at("thread")) << "handlers run in the raising thread";

    const int line = expected.Marker.empty() ? 0 : markedLine(expected.Marker);
    bool found = false;
    int shown = 0;
    for (const RunRecord& entry : RecordsOf(records, "STACK")) {
        if (++shown > kFirstEntries) break;
        if (entry.Values.at("unit") == "dadevi_demo.cpp" &&
            entry.Values.at("procedure") == expected.Procedure &&
            (line == 0 || std::stoi(entry.Values.at("line")) == line))
            found = true;
    }
    EXPECT_TRUE(found) << expected.Procedure << " line " << line << " not among the first entries:\n"
                       << result.Output;
    if (expected.MarkerFirst) {
        const std::vector<RunRecord> stack = RecordsOf(records, "STACK");
        ASSERT_FALSE(stack.empty());
        EXPECT_EQ(stack[0].Values.at("module"), "dadevi-demo") << result.Output;
        EXPECT_EQ(stack[0].Values.at("line"), std::to_string(line)) << result.Output;
    }
}

const FaultCase kFaultTable[] = {
    FaultCase{"uncaught-main", 1, "unhandled", "std::runtime_error", 1, false, "RaiseUncaught", "uncaught"},
    FaultCase{"uncaught-thread", 1, "unhandled", "std::runtime_error", 0, true, "RaiseUncaught", "uncaught"},
    FaultCase{"qt-handler", 1, "unhandled", "std::runtime_error", 0, false, "customEvent", "qt-handler"},
    FaultCase{"caught", 0, "", "", 0, false, "", ""},
    FaultCase{"manager-call", 1, "handled", "std::logic_error", 0, false, "RaiseReportedByProgram",
              "manager-call"},
    FaultCase{"access-violation", 1, "unhandled", "EAccessViolation", 1, false, "WriteThroughNull",
              "access-violation"},
    FaultCase{"divide-by-zero", 1, "unhandled", "EDivByZero", 1, false, "DivideByZero", "divide-by-zero"},
    FaultCase{"illegal-instruction", 1, "unhandled", "EIllegalInstruction", 1, false,
              "ExecuteIllegalInstruction", "illegal-instruction"},
    // The C library's abort path is left out: the stack starts at the call of abort.
    FaultCase{"abort", 1, "unhandled", "EProgramAbort", 1, false, "CallAbort", "abort", true},
    FaultCase{"stack-overflow", 1, "unhandled", "EStackOverflow", 1, false, "OverflowStack", ""},
    FaultCase{"stack-overflow-thread", 1, "unhandled", "EStackOverflow", 0, true, "OverflowStack", ""},
    FaultCase{"in-event-handler", 1, "unhandled", "std::runtime_error", 1, false, "RaiseUncaught",
              "uncaught"},
    // The handler's fault stays inside the reporter.
    FaultCase{"fault-in-event-handler", 1, "unhandled", "std::runtime_error", 1, false, "RaiseUncaught",
              "uncaught"},
    // Caught only by the framework's thread wrapper, which would end the program itself.
    FaultCase{"framework-thread", 1, "unhandled", "std::runtime_error", 1, false, "RaiseUncaught",
              "uncaught"},
    FaultCase{"eabort", 0, "", "", 1, false, "", ""},
    // One raise, one check: the unwinder raises a rethrow once more from inside itself.
    FaultCase{"rethrow-uncaught", 1, "unhandled", "std::runtime_error", 1, false, "RethrowUncaught",
              "rethrow-uncaught", true},
    FaultCase{"rethrow-caught-manager", 1, "handled", "std::logic_error", 0, false,
              "RethrowCaughtAndReported", "rethrow-caught-manager", true},
    // Four threads block the pause signals: the run gives up on them and goes on.
    FaultCase{"threads-block-pausing", 1, "unhandled", "std::runtime_error", 1, false, "RaiseUncaught",
              "uncaught"},
    // Caught in a static initialiser and a static destructor: no crash at all.
    FaultCase{"caught-static", 0, "", "", 0, false, "", ""},
    // Reported: KeepSafeCallPrefixed is on by default.
    FaultCase{"safecall-prefixed", 1, "unhandled", "std::runtime_error", 1, false, "RaiseSafeCallPrefixed",
              ""},
    // The program faults while the reporter's box shows: a second report, then the end.
    FaultCase{"fault-during-dialog", 2, "unhandled", "std::runtime_error", 1, false, "customEvent",
              "qt-handler"},
    FaultCase{"fault-during-dialog-of-thread", 2, "unhandled", "std::runtime_error", 1, false,
              "RaiseUncaught", "uncaught"}};

INSTANTIATE_TEST_SUITE_P(Faults, DemoFault, testing::ValuesIn(kFaultTable),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.Fault;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(DemoFaults, ExceptionsCaughtWhileUnitsStartAndEndAreNotReported) {
    const ChildResult result = runDemo("caught-static");
    const std::vector<RunRecord> caught = RecordsOf(result.Output, "CAUGHT");
    ASSERT_EQ(caught.size(), 2u) << result.Output;
    EXPECT_EQ(caught[0].Values.at("when"), "start");
    EXPECT_EQ(caught[1].Values.at("when"), "end");
    EXPECT_TRUE(RecordsOf(result.Output, "EVENT").empty()) << result.Output;
    EXPECT_EQ(result.ExitCode, 0);
}

// Another process sends four SIGABRTs while six threads throw and catch in a loop, so the
// signals often land inside the reporter's raise check.
TEST(DemoFaults, ASignalFromAnotherProcessIsReportedOnceAndEndsTheProcessAsItWould) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const ChildResult result = runDemo("killed-from-outside");
        ASSERT_FALSE(result.TimedOut) << result.Output;
        EXPECT_EQ(result.Signal, SIGABRT) << result.Output;
        const std::vector<RunRecord> events = RecordsOf(result.Output, "EVENT");
        ASSERT_EQ(events.size(), 1u) << result.Output;
        EXPECT_EQ(events[0].Values.at("class"), "EProgramAbort");
        if (HasFailure()) break;
    }
}

// A timer of the program writes through null while the reporter's box shows, the box shown
// for an exception of the interface thread or of another thread. The fault is the program's:
// reported after the first report was saved, in the interface thread, and the process ends.
TEST(DemoFaults, AFaultOfTheProgramWhileTheBoxShowsIsReportedAfterTheFirstReport) {
    for (const bool ofAnotherThread : {false, true}) {
        SCOPED_TRACE(ofAnotherThread ? "raised in another thread" : "raised in the interface thread");
        const ChildResult result =
            runDemo(ofAnotherThread ? "fault-during-dialog-of-thread" : "fault-during-dialog");
        ASSERT_FALSE(result.TimedOut) << result.Output;
        EXPECT_EQ(result.Signal, 0) << result.Output;
        EXPECT_EQ(result.ExitCode, 1) << result.Output;
        const std::vector<RunRecord> events = RecordsOf(result.Output, "EVENT");
        ASSERT_EQ(events.size(), 2u) << result.Output;
        EXPECT_EQ(events[0].Values.at("class"), "std::runtime_error");
        EXPECT_EQ(events[1].Values.at("class"), "EAccessViolation");
        EXPECT_EQ(events[1].Values.at("runner"), events[1].Values.at("thread"));
        EXPECT_EQ(events[0].Values.at("thread") != events[1].Values.at("thread"), ofAnotherThread);
        EXPECT_EQ(RecordsOf(result.Output, "LOG").size(), 2u) << "both reports saved:\n" << result.Output;
        bool faultingLineShown = false;
        for (const RunRecord& entry : RecordsOf(result.Output, "STACK"))
            faultingLineShown |= entry.Values.at("procedure") == "WriteThroughNullWhileABoxShows" &&
                                 std::stoi(entry.Values.at("line")) == markedLine("fault-during-dialog");
        EXPECT_TRUE(faultingLineShown) << result.Output;
    }
}

// A slot of the program throws while the reporter's box shows. The run that showed the box
// waits for the interface thread, so the exception cannot wait for that run: the
// framework's own box shows it, and the run then ends as usual.
TEST(DemoFaults, AnExceptionOfTheProgramWhileTheBoxShowsGetsTheFrameworksBox) {
    for (const bool ofAnotherThread : {false, true}) {
        SCOPED_TRACE(ofAnotherThread ? "raised in another thread" : "raised in the interface thread");
        const ChildResult result =
            runDemo(ofAnotherThread ? "throw-during-dialog-of-thread" : "throw-during-dialog");
        ASSERT_FALSE(result.TimedOut) << result.Output;
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
        EXPECT_EQ(RecordsOf(result.Output, "EVENT").size(), 1u) << result.Output;
        const std::vector<RunRecord> boxes = RecordsOf(result.Output, "DIALOG");
        ASSERT_EQ(boxes.size(), 2u) << result.Output;
        EXPECT_EQ(boxes[0].Values.at("text"), "Thrown while the box shows");
        EXPECT_EQ(boxes[1].Values.at("kind"), "classic");
        EXPECT_EQ(boxes[1].Values.at("caption"), "dadevi-demo");
        EXPECT_EQ(RecordsOf(result.Output, "LOG").size(), 1u) << result.Output;
    }
}

TEST(DemoFaults, ExceptionOrFaultInsideAnEventHandlerIsSwallowed) {
    for (const auto& [fault, said] : {std::pair{"in-event-handler", "HANDLER-THROWS"},
                                      std::pair{"fault-in-event-handler", "HANDLER-FAULTS"}}) {
        const ChildResult result = runDemo(fault);
        const std::string& records = result.Output;
        EXPECT_EQ(RecordsOf(records, said).size(), 1u) << fault;
        EXPECT_EQ(RecordsOf(records, "EVENT").size(), 1u)
            << fault << ": the handler's own failure is not reported";
        EXPECT_EQ(result.Signal, 0) << fault << ": the handler's failure never reaches the program";
        EXPECT_EQ(result.ExitCode, 1) << fault;
    }
}

// Eight threads throwing at once: eight runs, one after the other, each in its thread.
void expectEightSerialisedRuns(const ChildResult& result) {
    ASSERT_FALSE(result.TimedOut) << "deadlock:\n" << result.Output;
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    const std::string& records = result.Output;
    std::set<std::string> raising, reported;
    for (const RunRecord& fault : RecordsOf(records, "FAULT"))
        raising.insert(fault.Values.at("thread"));
    for (const RunRecord& event : RecordsOf(records, "EVENT")) {
        reported.insert(event.Values.at("thread"));
        EXPECT_EQ(event.Values.at("runner"), event.Values.at("thread"));
    }
    EXPECT_EQ(raising.size(), 8u);
    EXPECT_EQ(RecordsOf(records, "EVENT").size(), 8u) << result.Output;
    EXPECT_EQ(reported, raising);
    EXPECT_TRUE(RecordsOf(records, "OVERLAP").empty()) << "two report runs overlapped";
    EXPECT_EQ(RecordsOf(records, "END").size(), 1u);
}

// Races show only now and then: every fault of the table, fifty times over, is reported as
// many times as it should and ends as it should, without a hang.
TEST(DemoFaults, TheWholeTableFiftyTimes) {
    for (int repetition = 0; repetition < 50; ++repetition) {
        for (const FaultCase& expected : kFaultTable) {
            SCOPED_TRACE(expected.Fault + ", repetition " + std::to_string(repetition));
            const ChildResult result = runDemo(expected.Fault);
            ASSERT_FALSE(result.TimedOut) << result.Output;
            EXPECT_EQ(result.ExitCode, expected.ExitCode) << result.Output;
            EXPECT_EQ(static_cast<int>(RecordsOf(result.Output, "EVENT").size()), expected.Events)
                << result.Output;
        }
        if (HasFailure()) break;
    }
}

TEST(DemoFaults, EightThreadsFiftyTimes) {
    for (int repetition = 0; repetition < 50; ++repetition) {
        SCOPED_TRACE("repetition " + std::to_string(repetition));
        expectEightSerialisedRuns(runDemo("eight-threads"));
        if (HasFailure()) break;
    }
}

// A copy of the demo whose stored options the test changes.
class DemoWithOptions : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("dadevi-options-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        program_ = (folder_ / "dadevi-demo").string();
        fs::copy_file(DADEVI_DEMO, program_, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(folder_); }

    ChildResult setOptions(const std::vector<std::string>& assignments) {
        std::vector<std::string> arguments = {DADEVI_OPTIONS, program_, "set"};
        arguments.insert(arguments.end(), assignments.begin(), assignments.end());
        return RunChild(arguments);
    }
    std::string show() { return RunChild({DADEVI_OPTIONS, program_, "show"}).Output; }

    fs::path folder_;
    std::string program_;
};

TEST_F(DemoWithOptions, ShowListsEveryOptionWithItsDefault) {
    const std::string options = show();
    for (const char* line :
         {"ReporterActive=1\n", "DialogKind=2\n", "DialogFlags=399\n", "TerminateChoice=2\n",
          "TerminateOfferThreshold=3\n", "LogMaxReports=32\n", "LogFlags=48\n", "SendFlags=81\n",
          "FreezeTimeoutSeconds=60\n", "BurstCount=10\n", "StackFlags=15\n", "ThreadFlags=88\n",
          "GeneralItems=281474976710655\n", "LanguageName=English\n"})
        EXPECT_NE(options.find(line), std::string::npos) << line;
}

TEST_F(DemoWithOptions, SetKeepsOtherOptionsAndRefusesUnknownOnes) {
    ASSERT_EQ(setOptions({"DialogKind=3", "LogLocation=/tmp/some log.dlf"}).ExitCode, 0);
    ASSERT_EQ(setOptions({"LogMaxReports=5"}).ExitCode, 0);
    std::string options = show();
    EXPECT_NE(options.find("DialogKind=3\n"), std::string::npos);
    EXPECT_NE(options.find("LogLocation=/tmp/some log.dlf\n"), std::string::npos);
    EXPECT_NE(options.find("LogMaxReports=5\n"), std::string::npos);

    EXPECT_EQ(setOptions({"NoSuchOption=1"}).ExitCode, 1);
    EXPECT_EQ(setOptions({"DialogKind=7"}).ExitCode, 1);
    EXPECT_EQ(show(), options) << "a refused change leaves the file as it was";
    EXPECT_EQ(runDemo("caught", program_).ExitCode, 0) << "the program still runs";
}

TEST_F(DemoWithOptions, InactiveReporterLetsExceptionsPass) {
    ASSERT_EQ(setOptions({"ReporterActive=0"}).ExitCode, 0);
    const ChildResult result = runDemo("uncaught-main", program_);
    EXPECT_TRUE(RecordsOf(result.Output, "EVENT").empty());
    EXPECT_EQ(result.Signal, SIGABRT) << "the runtime's own handling";
}

TEST_F(DemoWithOptions, FilterOnABaseClassWithoutHandlerSilencesDerivedOnes) {
    ASSERT_EQ(setOptions({"Filter.0.ExceptionClassName=std::exception", "Filter.0.Handler=0"}).ExitCode, 0);
    const ChildResult result = runDemo("uncaught-main", program_);
    EXPECT_TRUE(RecordsOf(result.Output, "EVENT").empty()) << result.Output;
    EXPECT_EQ(result.ExitCode, 1);
}

TEST_F(DemoWithOptions, FilterForHandledExceptionsLeavesUnhandledOnesReported) {
    ASSERT_EQ(setOptions({"Filter.0.ExceptionClassName=std::exception", "Filter.0.Handler=0",
                          "Filter.0.ExceptionKind=1"})
                  .ExitCode,
              0);
    EXPECT_EQ(RecordsOf(runDemo("uncaught-main", program_).Output, "EVENT").size(), 1u);
    EXPECT_TRUE(RecordsOf(runDemo("manager-call", program_).Output, "EVENT").empty());
}

// The run holds the other threads (ThreadFlags members 0 and 2); one of them owns standard
// output's lock, which the event handler then needs. The hold ends by itself.
TEST_F(DemoWithOptions, AHeldThreadOwningALockTheRunNeedsDoesNotHangIt) {
    ASSERT_EQ(setOptions({"ThreadFlags=95"}).ExitCode, 0);
    const ChildResult result = runDemo("held-thread-owns-stdout", program_);
    ASSERT_FALSE(result.TimedOut) << result.Output;
    EXPECT_EQ(RecordsOf(result.Output, "EVENT").size(), 1u) << result.Output;
    EXPECT_EQ(result.ExitCode, 1);
}

TEST_F(DemoWithOptions, SafeCallPrefixedMessageIsNotReportedAgainUnlessKept) {
    ASSERT_EQ(setOptions({"ThreadFlags=24"}).ExitCode, 0); // KeepSafeCallPrefixed (bit 6) off
    const ChildResult result = runDemo("safecall-prefixed", program_);
    EXPECT_TRUE(RecordsOf(result.Output, "EVENT").empty()) << result.Output;
    EXPECT_EQ(result.ExitCode, 1);
}

} // namespace
