#pragma once

// What the report run tests share: a copy of the program under test per test, reading what
// it prints (one record a line, tab-separated name=value fields after the record type) and
// the log file it leaves.

#include "child_process.h"
#include "crash/log/log_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct RunRecord {
    std::string Type;
    std::map<std::string, std::string> Values;
};

inline std::vector<RunRecord> RecordsOf(const std::string& output, const std::string& type) {
    std::vector<RunRecord> records;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        RunRecord record;
        std::istringstream parts(line);
        std::string part;
        std::getline(parts, record.Type, '\t');
        if (record.Type != type) continue;
        while (std::getline(parts, part, '\t')) {
            const std::size_t equals = part.find('=');
            if (equals != std::string::npos) record.Values[part.substr(0, equals)] = part.substr(equals + 1);
        }
        records.push_back(record);
    }
    return records;
}

// The line of a source file marked "fault-line: NAME" (-1 when none is).
inline int MarkedLine(const std::string& sourceFile, const std::string& marker) {
    std::ifstream source(sourceFile);
    std::string line;
    for (int number = 1; std::getline(source, line); ++number)
        if (line.find("// fault-line: " + marker) != std::string::npos) return number;
    return -1;
}

// The stored reports of a log file (none when it is missing).
inline std::vector<std::string> StoredReports(const std::string& logFile) {
    TLogFile log;
    EXPECT_TRUE(log.Open(logFile)) << log.Error();
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < log.Count(); ++i)
        reports.push_back(log.Report(i));
    return reports;
}

// The command run where the given libraries (by soname) cannot be opened, as on a machine
// without them: in a mount namespace of its own each library's file is covered by an empty
// one. Standard error joins the output. Empty when this system refuses such a namespace.
inline std::vector<std::string> WithoutLibraries(const std::vector<std::string>& sonames,
                                                 const std::vector<std::string>& command) {
    static const bool allowed =
        RunChild({"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount --bind /dev/null /dev/null"}).ExitCode ==
        0;
    if (!allowed) return {};
    std::string script;
    for (const std::string& soname : sonames)
        script += "mount --bind /dev/null \"$(readlink -f /usr/lib/x86_64-linux-gnu/" + soname + ")\" && ";
    std::vector<std::string> wrapped = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                        script + "exec \"$0\" \"$@\" 2>&1"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// A copy of a program with the reporter built in, per test: its own folder, options stored
// in it, and its own log file, on which the options point it (no dialog unless set).
class ProgramCopyTest : public testing::Test {
protected:
    ProgramCopyTest(std::string original, std::string name)
        : original_(std::move(original)), name_(std::move(name)) {}

    void SetUp() override {
        // A parameterised test's name ends in "/N".
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        folder_ =
            std::filesystem::temp_directory_path() / (name_ + "-" + std::to_string(getpid()) + "-" + test);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        program_ = (folder_ / name_).string();
        logFile_ = (folder_ / "reports.dlf").string();
        std::filesystem::copy_file(original_, program_);
        setOptions({"LogLocation=" + logFile_, "DialogKind=0"});
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void setOptions(const std::vector<std::string>& assignments) {
        std::vector<std::string> arguments = {DADEVI_OPTIONS, program_, "set"};
        arguments.insert(arguments.end(), assignments.begin(), assignments.end());
        ASSERT_EQ(RunChild(arguments).ExitCode, 0);
    }
    ChildResult run(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {program_};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunChild(command);
    }

    std::filesystem::path folder_;
    std::string program_;
    std::string logFile_;

private:
    std::string original_;
    std::string name_;
};
