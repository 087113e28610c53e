// The raising thread's call stack in a report against the debugger's backtrace of the same
// fault: every frame the debugger shows with a source line is a row of the report, in the
// same order, with the same file, line and function, inlined frames included.

#include "crash/report/report_items.h"
#include "crash/report/report_reader.h"
#include "crash/report/report_settings.h"
#include "run_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

struct TFrame {
    std::string Function; // as the debugger prints it, arguments included
    std::string File;     // no folder
    int Line = 0;
};

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// "#3  0x... in f (a=1) at /x/y.cpp:12" or "#1  g () at y.cpp:7"; frames without a line are left out.
std::vector<TFrame> debuggerFrames(const std::string& output) {
    static const std::regex frame(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(.*) at (\S+):(\d+)$)");
    std::vector<TFrame> frames;
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_match(line, match, frame))
            frames.push_back({match[1], fileNameOf(match[2]), std::stoi(match[3])});
    return frames;
}

struct TRow {
    std::string Unit;
    std::string ClassName;
    std::string Procedure;
    int Line = 0;
};

// The rows of the first thread of the report's call stack table: the raising thread.
std::vector<TRow> raisingThreadRows(const std::string& report) {
    const TDadeviReportSettings settings;
    const TReportReader reader(report, settings);
    const auto& lines = reader.Lines();
    std::vector<TRow> rows;
    int titles = 0;
    for (std::size_t i = reader.Section(txCallStackTitle) + 4; i < lines.size() && !lines[i].empty(); ++i) {
        const std::vector<std::string> cells = TableCells(lines[i]);
        if (cells.size() == 1 && ++titles > 1) break;
        if (cells.size() < 6) continue;
        rows.push_back({cells[2], cells[3], cells[4], std::atoi(cells[5].c_str())});
    }
    return rows;
}

std::string describe(const std::vector<TRow>& rows) {
    std::string text;
    for (const TRow& row : rows)
        text += row.Unit + " | " + row.ClassName + " | " + row.Procedure + " | " + std::to_string(row.Line) +
                "\n";
    return text;
}

class DebuggerFrames : public ProgramCopyTest {
protected:
    DebuggerFrames(std::string program, std::string name) : ProgramCopyTest(program, name) {}

    // Runs the program under the debugger to its fault and then with the reporter; every
    // debugger frame with a line must be matched by a later row than the previous one.
    void compare(const std::vector<std::string>& arguments, std::vector<std::string> mustShow) {
        std::vector<std::string> debugger = {
            "/usr/bin/gdb", "-batch", "-nx",    "-iex",  "set debuginfod enabled off", "-ex", "run",
            "-ex",          "bt",     "--args", program_};
        debugger.insert(debugger.end(), arguments.begin(), arguments.end());
        const ChildResult traced = RunChild(debugger, std::chrono::seconds(120));
        ASSERT_FALSE(traced.TimedOut);
        const std::vector<TFrame> frames = debuggerFrames(traced.Output);
        ASSERT_FALSE(frames.empty()) << traced.Output;

        const ChildResult reported = run(arguments);
        ASSERT_FALSE(reported.TimedOut);
        const std::vector<std::string> reports = StoredReports(logFile_);
        ASSERT_EQ(reports.size(), 1u) << reported.Output;
        const std::vector<TRow> rows = raisingThreadRows(reports[0]);

        std::size_t next = 0;
        for (const TFrame& frame : frames) {
            std::size_t at = next;
            while (at < rows.size() && !(rows[at].Unit == frame.File && rows[at].Line == frame.Line &&
                                         !rows[at].Procedure.empty() &&
                                         frame.Function.find(rows[at].Procedure) != std::string::npos))
                ++at;
            ASSERT_LT(at, rows.size())
                << "the debugger's frame " << frame.Function << " at " << frame.File << ":" << frame.Line
                << " is not in the report after row " << next << ":\n"
                << describe(rows) << "\ndebugger:\n"
                << traced.Output;
            std::erase(mustShow, rows[at].Procedure);
            next = at + 1;
        }
        EXPECT_TRUE(mustShow.empty()) << "the debugger shows no frame of " << mustShow.front();
    }
};

class InlinedChain : public DebuggerFrames {
protected:
    InlinedChain() : DebuggerFrames(INLINE_CHAIN_CHILD, "inline_chain_child") {}
};

TEST_F(InlinedChain, EveryInlinedLevelIsAFrameWithTheLineOfItsCall) {
    compare({}, {"WriteThroughNull", "StoreThroughNull", "StoreTwice", "Start", "RunChain", "main"});
    // The inlined levels of the one return address follow one another, innermost first, each
    // with the line of its call.
    const std::vector<TRow> rows = raisingThreadRows(StoredReports(logFile_).at(0));
    const std::vector<std::pair<std::string, std::string>> expected = {{"StoreThroughNull", "innermost"},
                                                                       {"StoreTwice", "second"},
                                                                       {"Start", "third"},
                                                                       {"RunChain", "outer"}};
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const TRow& row) { return row.Procedure == "StoreThroughNull"; });
    ASSERT_GE(rows.end() - first, static_cast<std::ptrdiff_t>(expected.size())) << describe(rows);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(first[i].Procedure, expected[i].first) << describe(rows);
        EXPECT_EQ(first[i].Line, MarkedLine(INLINE_CHAIN_SOURCE, expected[i].second)) << describe(rows);
        EXPECT_EQ(first[i].Unit, "inline_chain_child.cpp");
    }
    EXPECT_EQ(first[2].ClassName, "TChain");
    // The ID this report had when only the innermost function of an address was shown: the
    // inlined rows do not enter it, so stored reports of the same fault keep matching. (It
    // changes with the lines of the child program's source.)
    EXPECT_EQ(ReadItem(StoredReports(logFile_).at(0), "2.7").value_or(""), "73CD");
}

class DemoUnderDebugger : public DebuggerFrames, public testing::WithParamInterface<const char*> {
protected:
    DemoUnderDebugger() : DebuggerFrames(DADEVI_DEMO, "dadevi-demo") {}
};

TEST_P(DemoUnderDebugger, ShowsEveryFrameOfTheDebugger) {
    compare({GetParam()}, {"main"});
}

INSTANTIATE_TEST_SUITE_P(Faults, DemoUnderDebugger,
                         testing::Values("access-violation", "divide-by-zero", "illegal-instruction"));

} // namespace
