// The archive a delivery sends: its files, their names, their encryption, and the archives
// kept after failed deliveries.
#include "crash/delivery/archive.h"
#include "crash/delivery/report_archive.h"
#include "crash/delivery/report_delivery.h"
#include "temporary_folder.h"
#include "zip_reader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Binary mode lets CRLF endings reach the file unchanged.
void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

class ArchiveTest : public testing::Test {
protected:
    // Every test gets a log name in logs and the five report paths in tmp. Only the log copy, XML
    // copy and screenshot are written, so the HTML page and the archive start out absent.
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        job_.LogFileName = folder_.Path() + "/logs/tabelas.dlf";
        fs::create_directories(folder_.Path() + "/logs");
        const std::string temporary = folder_.Path() + "/tmp/";
        fs::create_directories(temporary);
        job_.Files = {temporary + "tabelas.dlf", temporary + "Screenshot.png",
                      temporary + "LastHTMLPage.html", temporary + "tabelas.xml",
                      temporary + "BugReport.zip"};
        writeFile(job_.Files.LogCopy, "the report\r\n\r\n\r\n");
        writeFile(job_.Files.XmlCopy, "<Doc/>");
        writeFile(job_.Files.Screenshot, "PNG");
        // Runs any handler at once on the calling thread.
        job_.RunInRaisingThread = [](const std::function<void()>& handler) { handler(); };
        job_.Record.CurrentModuleOptions = &job_.Options;
        job_.ComputerName = "LAB";
        job_.ExceptionTime = 1717416005;
    }
    // The attached-files handler is global, so it is cleared to keep it out of the next test.
    void TearDown() override { DadeviGlobalHandlers.AttachedFilesRequest = nullptr; }

    // Returns entry names in archive order, or the single name <unreadable> when the zip cannot be
    // opened with the given password, so a failed comparison shows why.
    std::vector<std::string> namesIn(const std::string& archive, const char* password = nullptr) {
        std::vector<std::string> names;
        const std::optional<ZipEntries> entries = ReadZip(archive, password);
        if (!entries) return {"<unreadable>"};
        for (const auto& entry : *entries)
            names.push_back(entry.first);
        return names;
    }

    TTemporaryFolder folder_;
    TDeliveryJob job_;
};

// Extra files come first, in list order, with the blank after the semicolon ignored and the
// missing file dropped. Then come the log copy, the screenshot and the XML copy.
// sfComputerInAttachmentNames puts __LAB before each extension, and the archive gets mode 0600.
TEST_F(ArchiveTest, HoldsTheSwitchedFilesInOrderUnderTheirSuffixedNames) {
    const std::string extra = folder_.Path() + "/notes.txt";
    writeFile(extra, "extra");
    job_.Options.ExtraFiles = extra + "; " + folder_.Path() + "/missing.txt";
    job_.Settings.SendFlags =
        (1u << sfSendXmlCopy) | (1u << sfSendScreenshot) | (1u << sfComputerInAttachmentNames);
    job_.AttachScreenshot = true;
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    EXPECT_EQ(job_.FilesToSend, std::vector<std::string>{job_.Files.Archive});
    EXPECT_EQ(namesIn(job_.Files.Archive),
              (std::vector<std::string>{"notes__LAB.txt", "tabelas__LAB.dlf", "Screenshot__LAB.png",
                                        "tabelas__LAB.xml"}));
    const ZipEntries entries = *ReadZip(job_.Files.Archive);
    // Entry 1 is the log copy, stored with its trailing blank lines intact.
    EXPECT_EQ(entries[1].second, "the report\r\n\r\n\r\n");
    struct stat status {};
    ASSERT_EQ(stat(job_.Files.Archive.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// With the report in the body the log copy is not attached, and AttachScreenshot false overrides
// the screenshot flag. That leaves nothing, so no archive is written and nothing is queued.
TEST_F(ArchiveTest, ReportInTheBodyLeavesTheLogCopyOutAndAnUnchosenScreenshotStaysOut) {
    job_.Settings.SendFlags = 1u << sfSendScreenshot;
    job_.AttachScreenshot = false;
    EXPECT_EQ(BuildReportArchive(job_, true), "") << "nothing is left to send";
    EXPECT_TRUE(job_.FilesToSend.empty());
    EXPECT_FALSE(fs::exists(job_.Files.Archive));
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    EXPECT_EQ(namesIn(job_.Files.Archive), std::vector<std::string>{"tabelas.dlf"});
}

// The handler gets the built list and a record that points at the job's options. Erasing the first
// entry drops the XML copy given as an extra file, and the nonexistent path it adds is skipped.
TEST_F(ArchiveTest, TheAttachedFilesEventChangesTheList) {
    const std::string added = folder_.Path() + "/added.cfg";
    writeFile(added, "added");
    DadeviGlobalHandlers.AttachedFilesRequest = [&](TDadeviExceptionRecord& record,
                                                    std::vector<std::string>& files) {
        EXPECT_EQ(record.CurrentModuleOptions, &job_.Options);
        files.erase(files.begin());
        files.push_back(added);
        files.push_back(folder_.Path() + "/no such file");
    };
    job_.Options.ExtraFiles = job_.Files.XmlCopy;
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    EXPECT_EQ(namesIn(job_.Files.Archive), (std::vector<std::string>{"tabelas.dlf", "added.cfg"}));
}

TEST_F(ArchiveTest, APasswordEncryptsEveryEntry) {
    job_.Options.ArchivePassword = "s3gredo";
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    const std::optional<ZipEntries> opened = ReadZip(job_.Files.Archive, "s3gredo");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->at(0).second, "the report\r\n\r\n\r\n");
    // Without the password, or with a wrong one, the archive cannot be opened at all.
    EXPECT_FALSE(ReadZip(job_.Files.Archive, "wrong"));
    EXPECT_FALSE(ReadZip(job_.Files.Archive));
}

// A file of the list that cannot be read (/proc/self/mem fails at its first read) stays
// out; the rest goes, with a note that names what was left out.
TEST_F(ArchiveTest, AnUnreadableExtraFileIsLeftOutAndNamed) {
    const std::string extra = folder_.Path() + "/notes.txt";
    writeFile(extra, "notes");
    job_.Options.ExtraFiles = "/proc/self/mem;" + extra;
    // Stderr is captured to check that the skip is reported there as well as in the note.
    testing::internal::CaptureStderr();
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::optional<ZipEntries> entries = ReadZip(job_.Files.Archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ(entries->at(0), std::make_pair(std::string("notes.txt"), std::string("notes")));
    EXPECT_EQ(entries->at(1).first, "tabelas.dlf");
    EXPECT_EQ(entries->at(2).first, "SkippedFiles.txt");
    EXPECT_NE(entries->at(2).second.find("/proc/self/mem: Input/output error"), std::string::npos)
        << entries->at(2).second;
    EXPECT_NE(said.find("/proc/self/mem"), std::string::npos) << said;
    // unzip -t confirms the archive is still valid after the entry was dropped.
    const ChildResult tested = RunChild({"/usr/bin/unzip", "-t", job_.Files.Archive});
    EXPECT_EQ(tested.ExitCode, 0) << "Info-ZIP's unzip reads it too: " << tested.Output;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path() + "/tmp"), fs::directory_iterator()), 4)
        << "the note's file is gone (the archive and the three report files stay)";
}

TEST_F(ArchiveTest, AFileThatCannotBeReadLeavesNoArchive) {
    std::string error;
    // A folder given as a file cannot be read. The call returns false with an error containing
    // Cannot.
    EXPECT_FALSE(WriteArchive(job_.Files.Archive, {{folder_.Path(), "folder"}}, "", error));
    EXPECT_NE(error.find("Cannot"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(job_.Files.Archive));
}

// sfTimeInAttachmentNames names the kept archive from the exception time. With ten older archives
// beside the log, keeping an eleventh removes the one that sorts first, …0000, leaving ten
// archives plus the log.
TEST_F(ArchiveTest, AFailedDeliveryKeepsTheTenNewestArchivesBesideTheLog) {
    const std::string logs = folder_.Path() + "/logs/";
    for (int i = 0; i < 10; ++i)
        writeFile(logs + "BugReport__" + std::to_string(20240101000000 + i) + ".zip", "old");
    writeFile(logs + "tabelas.dlf", "the log");
    job_.Settings.SendFlags = 1u << sfTimeInAttachmentNames;
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    // Takes the archive out of tmp and into the log's folder, so it no longer exists at its built
    // path.
    KeepFailedArchive(job_);
    EXPECT_FALSE(fs::exists(job_.Files.Archive));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(logs))
        kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 11u);
    EXPECT_EQ(kept[0], "BugReport__20240101000001.zip") << "the first by name went";
    EXPECT_TRUE(kept[9].starts_with("BugReport__2024060")) << kept[9];
    EXPECT_EQ(kept[10], "tabelas.dlf");
}

// The user's own archives beside the log are none of the reporter's business; of its own,
// the newest stay, and never the one just kept, whatever its name sorts like.
TEST_F(ArchiveTest, KeepingAFailedArchivePrunesOnlyItsOwnOldestFirst) {
    const std::string logs = folder_.Path() + "/logs/";
    const std::vector<std::string> users = {"backup-2026-01.zip", "Backup.ZIP", "a.zip",
                                            "BugReports-mine.zip"};
    for (const std::string& name : users)
        writeFile(logs + name, "the user's");
    // Kept earlier: names that sort after the one about to be kept, older by their time.
    for (int i = 0; i < 12; ++i) {
        const std::string name = logs + "BugReport-2099010" + std::to_string(i % 10) + "-00000" +
                                 std::to_string(i / 10) + "-ABCD.zip";
        writeFile(name, "old");
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
    }
    // Two failed deliveries are kept in turn, and neither keep may prune an archive it has just
    // placed.
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    KeepFailedArchive(job_);
    ASSERT_EQ(BuildReportArchive(job_, false), job_.Files.Archive);
    KeepFailedArchive(job_);
    std::vector<std::string> own;
    // Anything in logs that is not in the user's list counts as the reporter's own.
    for (const auto& entry : fs::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        if (std::find(users.begin(), users.end(), name) == users.end()) own.push_back(name);
    }
    for (const std::string& name : users)
        EXPECT_TRUE(fs::exists(logs + name)) << name;
    // Across the two keeps, the four oldest by modification time, i 0 to 3, are removed, leaving
    // ten.
    ASSERT_EQ(own.size(), 10u);
    std::sort(own.begin(), own.end());
    // The two just kept ("BugReport-<today>-...") and the eight newest of the earlier ones.
    EXPECT_EQ(std::count_if(own.begin(), own.end(),
                            [](const std::string& name) { return name.starts_with("BugReport-2099"); }),
              8);
    EXPECT_FALSE(fs::exists(logs + "BugReport-20990100-000000-ABCD.zip")) << "the oldest went";
    EXPECT_TRUE(fs::exists(logs + "BugReport-20990101-000001-ABCD.zip")) << "the newest stays";
}

} // namespace
