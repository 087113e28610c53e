// The log file of reports: reading, limits, items, duplicates, the version rule, file
// names, and a log that must not be written over.
#include "crash/log/log_file.h"
#include "crash/log/log_file_name.h"
#include "crash/log/log_rules.h"
#include "crash/report/report_id.h"
#include "crash/report/report_items.h"
#include "log_test_reports.h"
#include "temporary_folder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A report as the log file holds it: its last line, then three empty lines.
std::string Stored(std::string report) {
    // Strips every trailing CRLF, then adds four: one ends the report's last line and three make
    // the empty lines, so "a\r\nb\r\n" becomes "a\r\nb" and then "a\r\nb\r\n\r\n\r\n\r\n".
    while (report.ends_with("\r\n"))
        report.resize(report.size() - 2);
    return report + "\r\n\r\n\r\n\r\n";
}

// Each test gets its own temporary folder, and Log names tabelas.dlf inside it; SetUp does not
// create the file, so every test starts with no log.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means no folder was made, and Log would then be a path relative to the
        // working folder.
        ASSERT_FALSE(Temporary.Path().empty());
        Folder = Temporary.Path();
        Log = Folder + "/tabelas.dlf";
    }

    // Reads in binary mode so CR LF pairs reach the comparisons byte for byte.
    static std::string Read(const std::string& fileName) {
        std::ifstream file(fileName, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Replaces the file with exactly these bytes and converts no line ends, which is how the tests
    // plant damaged or foreign logs.
    static void WriteRaw(const std::string& fileName, const std::string& text) {
        std::ofstream(fileName, std::ios::binary) << text;
    }
    // Opens a fresh TLogFile each call, so it sees what is on disk now, and maps each stored
    // report to its test number in file order; a failed open is only an expectation failure, and
    // the list is then built from whatever the log object holds.
    std::vector<int> Numbers() const {
        TLogFile log;
        EXPECT_TRUE(log.Open(Log)) << log.Error();
        std::vector<int> numbers;
        for (std::size_t i = 0; i < log.Count(); ++i)
            numbers.push_back(TestReportNumber(log.Report(i)));
        return numbers;
    }

    TTemporaryFolder Temporary;
    // The default text table, passed to the rules so they can find items by their names.
    const TDadeviTextTable Texts{};
    std::string Folder;
    std::string Log;
};

// 33 saves with a limit of 32: the 33rd save drops the oldest report, number 1, leaving 2 through
// 33.
TEST_F(LogFileTest, KeepsTheNewestReportsUpToTheLimit) {
    for (int number = 1; number <= 33; ++number) {
        std::string error;
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(number), 32, error)) << error;
    }
    const std::vector<int> numbers = Numbers();
    ASSERT_EQ(numbers.size(), 32u);
    EXPECT_EQ(numbers.front(), 2);
    EXPECT_EQ(numbers.back(), 33);
}

// A report run keeps the reports it wrote last instead of reading them back; what another
// program wrote in between, by replacing the file or inside it, is still read and kept.
TEST_F(LogFileTest, WhatAnotherProgramWroteBetweenTwoSavesIsKept) {
    // Two ways another program can change the log between saves: a forked process runs a whole
    // save of report 2, or report 2's bytes are appended to the file directly.
    const std::function<void(const std::string&)> others[] = {
        [](const std::string& log) {
            // The child's exit status carries the save's result; _exit leaves out the exit
            // handlers of the copied test process.
            const pid_t child = fork();
            if (child == 0) {
                std::string error;
                _exit(SaveReportToLog(log, TestReport(2), 32, error) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        },
        [](const std::string& log) { WriteRaw(log, Read(log) + TestReport(2)); },
    };
    for (const auto& other : others) {
        // Each way starts from no log, so both must end with exactly 1, 2, 3.
        std::remove(Log.c_str());
        std::string error;
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(1), 32, error)) << error;
        other(Log);
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(3), 32, error)) << error;
        // Report 3 is saved after the other writer, so 2 must survive between 1 and 3 rather than
        // be lost to a stale copy of the log.
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
    }
}

TEST_F(LogFileTest, StoresEachReportFollowedByThreeEmptyLinesAndReadsItBackUnchanged) {
    const std::string first = TestReport(1), second = TestReport(2);
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, first, 32, error)) << error;
    ASSERT_TRUE(SaveReportToLog(Log, second, 32, error)) << error;
    // The file is exactly each report followed by its three empty lines, in save order.
    EXPECT_EQ(Read(Log), Stored(first) + Stored(second));
    TLogFile log;
    ASSERT_TRUE(log.Open(Log));
    // Text returns the whole file as read, with nothing added or dropped.
    EXPECT_EQ(log.Text(), Read(Log));
}

// Four damaged forms of one two-report log; each must open as two reports and, after Write, be
// exactly the CRLF form again.
TEST_F(LogFileTest, ReadsLoneLineEndsAndRewritesThemAsCrLf) {
    std::string text = Stored(TestReport(1)) + Stored(TestReport(2));
    const std::string expected = text;
    std::string lone;
    // Drops every CR that begins a CRLF pair, leaving only line feeds.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lone += text[i];
    struct {
        const char* Case;
        std::string Content;
    } const cases[] = {
        {"line feeds", lone},
        {"carriage returns",
         [&] {
             std::string cr = lone;
             // The same log with a lone carriage return wherever the LF-only form has a line feed.
             std::replace(cr.begin(), cr.end(), '\n', '\r');
             return cr;
         }()},
        {"no end after the last report", expected.substr(0, expected.size() - 6)},
        {"not even a line end after the last report", expected.substr(0, expected.size() - 8)},
    };
    // The same Log path is rewritten for each case, so no case sees what the one before it left.
    for (const auto& c : cases) {
        WriteRaw(Log, c.Content);
        TLogFile log;
        ASSERT_TRUE(log.Open(Log)) << c.Case;
        EXPECT_EQ(log.Count(), 2u) << c.Case;
        ASSERT_TRUE(log.Write()) << c.Case;
        EXPECT_EQ(Read(Log), expected) << c.Case;
    }
}

TEST_F(LogFileTest, SkipsPiecesWithoutATableAndExtraLineEnds) {
    // Hand-written notes with no table before the first report, and extra empty lines between
    // reports, must neither become reports nor shift the report numbers.
    WriteRaw(Log, "notes written by hand\r\n\r\n\r\n\r\n" + TestReport(1) + "\r\n\r\n\r\n\r\n\r\n\r\n" +
                      TestReport(2) + "\r\n\r\n\r\n");
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
}

TEST_F(LogFileTest, FindsReadsAndWritesItemsOfStoredReports) {
    for (int number = 1; number <= 3; ++number) {
        std::string error;
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(number), 32, error)) << error;
    }
    TLogFile log;
    ASSERT_TRUE(log.Open(Log));
    // Item 2.7 holds the report ID; FindByItem returns the index of the matching report (report 2
    // is at index 1), or -1 when none matches, as for "0000".
    const std::string id = ComputeReportId("EReport2", {});
    EXPECT_EQ(log.FindByItem("2.7", id), 1);
    EXPECT_EQ(log.FindByItem("2.7", "0000"), -1);
    EXPECT_EQ(log.FindByItem("2.5", "EReport3"), 2);
    EXPECT_EQ(log.ReadItem(1, "2.6"), "Report number 2.");
    // A value written into a stored report can be read back and found by value.
    ASSERT_TRUE(log.WriteItem(1, "2.10", "Seen: twice"));
    EXPECT_EQ(log.ReadItem(1, "2.10"), "Seen: twice");
    EXPECT_EQ(log.FindByItem("2.10", "Seen: twice"), 1);
    // Only indexes 0 to 2 exist here, so index 7 is refused.
    EXPECT_FALSE(log.WriteItem(7, "2.10", "x"));
}

TEST_F(LogFileTest, CountsADuplicateInTheStoredReportInsteadOfSavingIt) {
    const std::string report = TestReport(1);
    const std::string id = ComputeReportId("EReport1", {});
    std::string error;
    // With no log file there is nothing to match.
    EXPECT_FALSE(CheckDuplicate(Log, id, true, Texts, error)) << "an absent log holds no duplicate";
    ASSERT_TRUE(SaveReportToLog(Log, report, 32, error)) << error;
    // A match raises count item 2.8 of the stored report from 1 to 2 and adds no second report.
    EXPECT_TRUE(CheckDuplicate(Log, id, true, Texts, error));
    TLogFile log;
    ASSERT_TRUE(log.Open(Log));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.ReadItem(0, "2.8"), "2");
    // With counting off the duplicate is still reported, but the count stays 2.
    EXPECT_TRUE(CheckDuplicate(Log, id, false, Texts, error));
    ASSERT_TRUE(log.Open(Log));
    EXPECT_EQ(log.ReadItem(0, "2.8"), "2") << "checking without counting leaves the count";
    EXPECT_FALSE(CheckDuplicate(Log, ComputeReportId("EReport2", {}), true, Texts, error));
}

// The rules read the version, the ID and the count; the items before them shift their
// numbers when switched off. Every combination of these five switches: the version rule
// deletes the log only for another version it can read, a duplicate is found only by its
// ID and counted only in its count, and no other item of the log changes.
TEST_F(LogFileTest, TheRulesFindTheirItemsWhicheverItemsAreSwitchedOff) {
    // The five general items that can be switched off; mask runs through all 32 combinations, and
    // a clear bit i removes switches[i] from the default items. For example, mask 0b10110 switches
    // off the name and description and the ID.
    const TDadeviGeneralItem switches[] = {giNameDescription, giVersionNumber, giAddress, giId, giCount};
    const auto nameOf = [&](TDadeviGeneralItem item) { return GeneralItemName(item, Texts); };
    for (unsigned mask = 0; mask < 1u << std::size(switches); ++mask) {
        std::uint64_t items = TDadeviReportSettings{}.GeneralItems;
        std::string label = "switched off:";
        for (std::size_t i = 0; i < std::size(switches); ++i)
            if (!((mask >> i) & 1u)) {
                items &= ~(std::uint64_t{1} << switches[i]);
                label += " " + nameOf(switches[i]).Name;
            }
        const auto on = [&](TDadeviGeneralItem item) { return ((items >> item) & 1u) != 0; };
        SCOPED_TRACE(label);

        fs::remove(Log);
        std::string error;
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(1, "1.0.0.0", items), 32, error)) << error;
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(2, "1.0.0.0", items), 32, error)) << error;
        const std::string stored = Read(Log);

        // The same version must neither delete the log nor change a byte of it.
        EXPECT_FALSE(DeleteLogOnVersionChange(Log, "1.0.0.0", Texts));
        EXPECT_EQ(Read(Log), stored);

        // A duplicate can only be recognised when the ID item is stored.
        EXPECT_EQ(CheckDuplicate(Log, ComputeReportId("EReport1", {}), true, Texts, error), on(giId));
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_FALSE(CheckDuplicate(Log, ComputeReportId("EReport3", {}), true, Texts, error));
        TLogFile log;
        ASSERT_TRUE(log.Open(Log));
        ASSERT_EQ(log.Count(), 2u);
        // With both ID and count stored, the count went from 1 to 2; writing 1 back into a copy of
        // report 0 must rebuild the file exactly as it was stored, proving the rule changed only
        // the count.
        if (on(giId) && on(giCount)) {
            EXPECT_EQ(log.ReadItem(0, nameOf(giCount)), "2");
            std::string counted = log.Report(0);
            ASSERT_TRUE(WriteItem(counted, nameOf(giCount), "1"));
            EXPECT_EQ(counted + "\r\n" + log.Report(1) + "\r\n", stored) << "only the count changed";
        } else {
            EXPECT_EQ(Read(Log), stored);
        }
        // The status item must be found and left as "New" however the items before it are
        // numbered.
        EXPECT_EQ(log.ReadItem(0, nameOf(giStatus)), "New");

        // Another version deletes the log only when the version item is stored, and only then is
        // the file gone.
        EXPECT_EQ(DeleteLogOnVersionChange(Log, "1.1.0.0", Texts), on(giVersionNumber));
        EXPECT_EQ(fs::exists(Log), !on(giVersionNumber));
    }
}

// An empty stored version or an empty program version never counts as a change, so both reports
// remain.
TEST_F(LogFileTest, AnUnknownVersionNeverDeletesTheLog) {
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(1, ""), 32, error)) << error;
    EXPECT_FALSE(DeleteLogOnVersionChange(Log, "1.1.0.0", Texts)) << "the stored version is unknown";
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(2, "1.0.0.0"), 32, error)) << error;
    EXPECT_FALSE(DeleteLogOnVersionChange(Log, "", Texts)) << "the program's version is unknown";
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
}

// A stored count that is empty, not a number, negative or zero is taken as 1, so one duplicate
// makes it "2".
TEST_F(LogFileTest, ACountThatIsNoNumberCountsAsOne) {
    for (const char* stored : {"", "many", "-4", "0"}) {
        std::string error;
        fs::remove(Log);
        ASSERT_TRUE(SaveReportToLog(Log, TestReport(1), 32, error));
        TLogFile log;
        ASSERT_TRUE(log.Open(Log));
        log.WriteItem(0, "2.8", stored);
        ASSERT_TRUE(log.Write());
        EXPECT_TRUE(CheckDuplicate(Log, ComputeReportId("EReport1", {}), true, Texts, error));
        ASSERT_TRUE(log.Open(Log));
        EXPECT_EQ(log.ReadItem(0, "2.8"), "2") << stored;
    }
}

TEST_F(LogFileTest, DeletesTheLogWhenTheNewestReportIsOfAnotherVersion) {
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(1, "1.0.0.0"), 32, error));
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(2, "1.1.0.0"), 32, error));
    EXPECT_FALSE(DeleteLogOnVersionChange(Log, "1.1.0.0", Texts));
    EXPECT_TRUE(fs::exists(Log));
    EXPECT_TRUE(DeleteLogOnVersionChange(Log, "1.2.0.0", Texts));
    EXPECT_FALSE(fs::exists(Log));
    // Once the log is gone, the rule has nothing to delete and returns false.
    EXPECT_FALSE(DeleteLogOnVersionChange(Log, "1.2.0.0", Texts));
}

// Three things sitting at the log path that are not a readable log: opening, writing, saving and
// duplicate checks must all fail, with an error where one is given, and leave the thing as it was.
TEST_F(LogFileTest, ALogThatCannotBeReadIsLeftUntouched) {
    const std::string foreign = "This file was named as the log by mistake.\r\nIt holds no report.\r\n";
    struct {
        const char* Case;
        std::function<void(const std::string&)> Make;
        std::function<bool(const std::string&)> Untouched;
    } const cases[] = {
        {"a folder",
         [](const std::string& p) {
             fs::create_directory(p);
             fs::create_directory(p + "/inside");
         },
         [](const std::string& p) { return fs::is_directory(p + "/inside"); }},
        {"text that is no log", [&](const std::string& p) { WriteRaw(p, foreign); },
         [&](const std::string& p) { return Read(p) == foreign; }},
        // Reading it would wait for a writer for ever.
        {"a named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
         [](const std::string& p) { return fs::is_fifo(p); }},
    };
    // remove_all, because the folder case leaves a folder with contents behind.
    for (const auto& c : cases) {
        fs::remove_all(Log);
        c.Make(Log);
        TLogFile log;
        EXPECT_FALSE(log.Open(Log)) << c.Case;
        EXPECT_FALSE(log.Error().empty()) << c.Case;
        // A report added after a failed open must still not be written over the unreadable file.
        log.Add(TestReport(1), 32);
        EXPECT_FALSE(log.Write()) << c.Case;
        std::string error;
        EXPECT_FALSE(SaveReportToLog(Log, TestReport(2), 32, error)) << c.Case;
        EXPECT_FALSE(error.empty()) << c.Case;
        EXPECT_FALSE(CheckDuplicate(Log, "0000", true, Texts, error)) << c.Case;
        EXPECT_TRUE(c.Untouched(Log)) << c.Case;
    }
}

// Root reads any file: the save is tried in a child process that runs as "nobody" then.
TEST_F(LogFileTest, AnUnreadableFileIsLeftUntouched) {
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(1), 32, error));
    const std::string before = Read(Log);
    // With mode 0 a process that is not root cannot read the log.
    ASSERT_EQ(chmod(Log.c_str(), 0), 0);
    // The user of the child may enter the folder and keep the log's lock in it.
    ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Only a root run changes user; dropping the supplementary groups first keeps root's
        // groups out of the child. Any failure exits 3, which skips the test.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(3);
        std::string childError;
        const bool saved = SaveReportToLog(Log, TestReport(2), 32, childError);
        // Exit codes: 0 means the save failed and gave an error, 1 that it saved, 2 that it failed
        // with no error text.
        _exit(saved ? 1 : childError.empty() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Permissions are restored before any assertion can end the test, so the temporary folder can
    // still be removed.
    chmod(Log.c_str(), 0644);
    chmod(Folder.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root may not become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: it failed without saying why";
    EXPECT_EQ(Read(Log), before);
}

// A temporary file named like a writer's, with a number between the log name and .tmp, is treated
// as abandoned and removed; one whose middle part is not only a number is kept, and the lock file
// stays next to the log.
TEST_F(LogFileTest, WritingLeavesNoTemporaryFileAndRemovesAbandonedOnes) {
    WriteRaw(Log + ".999999999.tmp", "left by a writer that was killed");
    WriteRaw(Log + "." + std::to_string(getpid()) + "x.tmp", "not ours");
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(1), 32, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"tabelas.dlf", "tabelas.dlf." + std::to_string(getpid()) + "x.tmp",
                                        "tabelas.dlf.lock"}));
}

// The DadeviLog folder does not exist yet; the save must create it.
TEST_F(LogFileTest, CreatesTheFolderOfANewLog) {
    Log = Folder + "/DadeviLog/tabelas.dlf";
    std::string error;
    ASSERT_TRUE(SaveReportToLog(Log, TestReport(1), 32, error)) << error;
    EXPECT_EQ(Numbers(), std::vector<int>{1});
}

// HOME is fixed for the cases. An empty location gives HOME/DadeviLog/ plus the module's base name
// with .dlf in place of any extension. A location is taken as a folder, with or without its
// trailing slash, unless it ends in .dlf in any case. The computer-name switch adds "_" and the
// name with "/" and ":" turned into "_", so "LAB/2:x" becomes "_LAB_2_x".
TEST(LogFileNameTest, FollowsTheLocationTheHomeFolderAndTheComputerNameSwitch) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("HOME", "/home/maria", 1);
    struct {
        const char* Location;
        bool ComputerName;
        const char* Module;
        const char* Expected;
    } const cases[] = {
        {"", false, "/opt/quelvora/tabelas", "/home/maria/DadeviLog/tabelas.dlf"},
        {"", false, "/opt/quelvora/libbalanca.so", "/home/maria/DadeviLog/libbalanca.dlf"},
        {"/var/log/quelvora", false, "/opt/quelvora/tabelas", "/var/log/quelvora/tabelas.dlf"},
        {"/var/log/quelvora/", false, "/opt/quelvora/tabelas", "/var/log/quelvora/tabelas.dlf"},
        {"/srv/erros.DLF", false, "/opt/quelvora/tabelas", "/srv/erros.DLF"},
        {"", true, "/opt/quelvora/tabelas", "/home/maria/DadeviLog/tabelas_LAB_2_x.dlf"},
        {"/srv/erros.dlf", true, "/opt/quelvora/tabelas", "/srv/erros_LAB_2_x.dlf"},
    };
    for (const auto& c : cases) {
        TDadeviReportSettings settings;
        settings.LogLocation = c.Location;
        if (c.ComputerName) settings.LogFlags |= 1u << lfComputerNameInFileName;
        EXPECT_EQ(LogFileName(settings, c.Module, "LAB/2:x"), c.Expected) << c.Location << " " << c.Module;
    }
    // With HOME empty the log goes next to the module itself.
    setenv("HOME", "", 1);
    EXPECT_EQ(LogFileName(TDadeviReportSettings{}, "/opt/quelvora/tabelas", "pc"),
              "/opt/quelvora/tabelas.dlf");
    // HOME is restored or unset as it was, so later tests see the environment unchanged.
    if (savedHome != nullptr)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
