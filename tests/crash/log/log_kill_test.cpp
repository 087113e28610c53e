// A writer killed while it writes the log never loses the reports stored before, and two
// writers at once lose none of each other's.
#include "crash/log/log_file.h"
#include "log_test_reports.h"
#include "temporary_folder.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TChild {
    pid_t Pid = -1;
    int Output = -1;
};

TChild StartWriter(const std::string& log, int firstNumber, int count = -1) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const std::string number = std::to_string(firstNumber), howMany = std::to_string(count);
        if (count < 0)
            execl(LOG_WRITER_CHILD, LOG_WRITER_CHILD, log.c_str(), number.c_str(),
                  static_cast<char*>(nullptr));
        else
            execl(LOG_WRITER_CHILD, LOG_WRITER_CHILD, log.c_str(), number.c_str(), howMany.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

// The numbers the writer said it saved, read until the pipe closes or (when untilWriting)
// until it starts writing after having saved one.
// What was read past that stays in pending for the next call.
std::vector<int> ReadSaved(int output, bool untilWriting, std::string& pending) {
    std::vector<int> saved;
    char buffer[256];
    while (true) {
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            if (pending.rfind("saved ", 0) == 0) saved.push_back(std::stoi(pending.substr(6, end - 6)));
            if (untilWriting && !saved.empty() && pending.rfind("writing ", 0) == 0) {
                pending.erase(0, end + 1);
                return saved;
            }
        }
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
    return saved;
}

TEST(LogKillTest, AWriterKilledDuringItsWritesNeverLosesStoredReports) {
    const TTemporaryFolder temporary;
    ASSERT_FALSE(temporary.Path().empty());
    const std::string& folder = temporary.Path();
    const std::string log = folder + "/tabelas.dlf";
    std::mt19937 random(20240603);
    int stored = 0;           // reports 1..stored are in the log for sure
    int killedInTheWrite = 0; // kills that left a half-written temporary file
    for (int round = 0; round < 100; ++round) {
        TChild child = StartWriter(log, stored + 1);
        ASSERT_GT(child.Pid, 0);
        std::string pending;
        std::vector<int> saved = ReadSaved(child.Output, true, pending);
        // The writer has begun a save: the kill lands somewhere in it (reading, writing the
        // new file, renaming) or, now and then, just after it.
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(child.Pid, SIGKILL);
        for (int number : ReadSaved(child.Output, false, pending))
            saved.push_back(number);
        close(child.Output);
        int status = 0;
        waitpid(child.Pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_FALSE(saved.empty()) << "round " << round;
        const int acknowledged = saved.back();

        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".tmp") ++killedInTheWrite;

        TLogFile file;
        ASSERT_TRUE(file.Open(log)) << file.Error();
        // Every acknowledged report is there, in order; at most one more whose
        // acknowledgement the kill cut off.
        ASSERT_GE(static_cast<int>(file.Count()), acknowledged) << "round " << round;
        ASSERT_LE(static_cast<int>(file.Count()), acknowledged + 1) << "round " << round;
        for (std::size_t i = 0; i < file.Count(); ++i)
            ASSERT_EQ(TestReportNumber(file.Report(i)), static_cast<int>(i) + 1) << "round " << round;
        stored = static_cast<int>(file.Count());
    }
    std::printf("kills during the write of the file itself: %d of 100\n", killedInTheWrite);
}

// Each save reads the log, adds its report and writes the log again: two programs that
// report at once must not write over each other's reports.
TEST(LogKillTest, TwoWritersAtOnceLoseNoReport) {
    const TTemporaryFolder temporary;
    ASSERT_FALSE(temporary.Path().empty());
    const std::string log = temporary.Path() + "/tabelas.dlf";
    const TChild writers[] = {StartWriter(log, 1, 50), StartWriter(log, 1001, 50)};
    for (const TChild& writer : writers) {
        ASSERT_GT(writer.Pid, 0);
        std::string pending;
        EXPECT_EQ(ReadSaved(writer.Output, false, pending).size(), 50u);
        close(writer.Output);
        int status = 0;
        waitpid(writer.Pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TLogFile file;
    ASSERT_TRUE(file.Open(log)) << file.Error();
    std::vector<int> first, second;
    for (std::size_t i = 0; i < file.Count(); ++i) {
        const int number = TestReportNumber(file.Report(i));
        (number < 1001 ? first : second).push_back(number);
    }
    EXPECT_EQ(file.Count(), 100u);
    // Each writer's reports in the order it saved them.
    std::vector<int> expectedFirst(50), expectedSecond(50);
    std::iota(expectedFirst.begin(), expectedFirst.end(), 1);
    std::iota(expectedSecond.begin(), expectedSecond.end(), 1001);
    EXPECT_EQ(first, expectedFirst);
    EXPECT_EQ(second, expectedSecond);
}

} // namespace
