// Whole report runs of dadevi-demo that deliver their report to real servers on loopback:
// what arrives is the report the run saved in its log.
#include "crash/report/report_items.h"
#include "delivery_test_support.h"
#include "peer_process.h"
#include "run_test_support.h"
#include "zip_reader.h"

#include <cstdio>
#include <regex>

namespace {

namespace fs = std::filesystem;

class DeliveryRun : public ProgramCopyTest {
protected:
    DeliveryRun() : ProgramCopyTest(DADEVI_DEMO, "dadevi-demo") {}
    void SetUp() override {
        ProgramCopyTest::SetUp();
        received_ = (folder_ / "received").string();
        fs::create_directories(received_);
    }
    // The report saved in the log and its ID.
    std::pair<std::string, std::string> savedReport() {
        const std::vector<std::string> reports = StoredReports(logFile_);
        EXPECT_EQ(reports.size(), 1u);
        if (reports.empty()) return {};
        return {reports[0], ReadItem(reports[0], "2.7").value_or("")};
    }
    std::string received_;
};

// The same report, line ends after its last line aside.
bool sameReport(std::string copy, std::string report) {
    for (std::string* text : {&copy, &report})
        while (!text->empty() && (text->back() == '\r' || text->back() == '\n'))
            text->pop_back();
    return !report.empty() && copy == report;
}

// The archive inside a received e-mail or form, written out and read back.
ZipEntries archiveIn(const std::string& base64OrRaw, const std::string& file, bool base64) {
    std::ofstream(file, std::ios::binary) << (base64 ? Base64Decoded(base64OrRaw) : base64OrRaw);
    return ReadZip(file).value_or(ZipEntries{});
}

TEST_F(DeliveryRun, AnEmailOfTheDemosFaultCarriesTheReportOfTheLog) {
    TPeerProcess server({"/usr/bin/python3", QUELVORA_PEERS "/smtp-peer.py", received_});
    ASSERT_GT(server.Port(), 0);
    setOptions({"MailMode=2", "SmtpHost=127.0.0.1", "SmtpPort=" + std::to_string(server.Port()),
                "MailRecipients=suporte@lab.test", "MailSubject=Tabelas", "SendFlags=265"});
    const ChildResult result = run({"manager-call"});
    EXPECT_EQ(result.ExitCode, 0);
    const auto [report, id] = savedReport();
    ASSERT_EQ(id.size(), 4u);
    const std::string mail = ReadWholeFile(received_ + "/message-1.eml");
    ASSERT_FALSE(mail.empty()) << result.Output;
    EXPECT_NE(mail.find("\r\nSubject: Tabelas\r\n"), std::string::npos);
    // The archive's name carries the exception time (SendFlags member 8).
    std::smatch name;
    ASSERT_TRUE(
        std::regex_search(mail, name, std::regex("filename=\"(BugReport__[0-9]{14}\\.zip)\"\r\n\r\n")));
    const std::size_t start = name.position(0) + name.length(0);
    const std::string encoded =
        std::regex_replace(mail.substr(start, mail.find("\r\n--", start) - start), std::regex("\r\n"), "");
    const ZipEntries entries = archiveIn(encoded, (folder_ / "mail.zip").string(), true);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].first.starts_with("reports__")) << entries[0].first;
    EXPECT_TRUE(sameReport(entries[0].second, report)) << "the log copy holds the report of the log";
    EXPECT_NE(entries[1].second.find("<Doc>"), std::string::npos) << "and the XML copy";
}

// SendFlags member 7: the program goes on while a thread of its own delivers; the program's
// end waits for that delivery instead of cutting it off.
TEST_F(DeliveryRun, ABackgroundDeliveryEndsBeforeTheProgramDoes) {
    TPeerProcess server({"/usr/bin/python3", QUELVORA_PEERS "/smtp-peer.py", received_});
    ASSERT_GT(server.Port(), 0);
    setOptions({"MailMode=2", "SmtpHost=127.0.0.1", "SmtpPort=" + std::to_string(server.Port()),
                "MailRecipients=suporte@lab.test", "SendFlags=209"});
    for (const char* fault : {"manager-call", "uncaught-main"})
        run({fault});
    EXPECT_TRUE(fs::exists(received_ + "/message-1.eml")) << "after the program went on to its end";
    EXPECT_TRUE(fs::exists(received_ + "/message-2.eml")) << "after a fault that ends the program";
}

TEST_F(DeliveryRun, AnUploadOfTheDemosFaultCarriesTheReport) {
    TPeerProcess server({"/usr/bin/python3", QUELVORA_PEERS "/http-peer.py", received_});
    ASSERT_GT(server.Port(), 0);
    setOptions({"WebMode=1", "WebUrl=http://127.0.0.1:" + std::to_string(server.Port()) + "/dadevi/upload"});
    EXPECT_EQ(run({"manager-call"}).ExitCode, 0);
    const auto [report, id] = savedReport();
    const std::string request = ReadWholeFile(received_ + "/request-1.txt");
    const std::size_t zip = request.find("PK\x03\x04");
    ASSERT_NE(zip, std::string::npos) << request.substr(0, 400);
    const ZipEntries entries = archiveIn(request.substr(zip), (folder_ / "web.zip").string(), false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(sameReport(entries[0].second, report));
}

TEST_F(DeliveryRun, AFailedDeliveryKeepsTheReportInTheLogAndItsArchiveBesideIt) {
    // ThreadFlags 120: the default switches and 5, keep the archive of a failed delivery.
    setOptions({"MailMode=2", "SmtpHost=127.0.0.1", "SmtpPort=" + std::to_string(FreeLoopbackPort()),
                "MailRecipients=suporte@lab.test", "ThreadFlags=120"});
    const ChildResult result = run({"manager-call"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_NE(result.Output.find("END"), std::string::npos) << "the program went on";
    const auto [report, id] = savedReport();
    EXPECT_EQ(id.size(), 4u);
    // Under a name of its own that starts with the archive's.
    std::string keptName;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().starts_with("BugReport-")) keptName = entry.path().string();
    EXPECT_TRUE(std::regex_search(keptName, std::regex("/BugReport-[0-9]{8}-[0-9]{6}-[0-9A-F]{4}\\.zip$")))
        << keptName;
    const std::optional<ZipEntries> kept = ReadZip(keptName);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_TRUE(sameReport(kept->at(0).second, report));
}

// HTTP, ZIP and TLS are opened only when a delivery needs them: on a system without one, the
// delivery that needs it fails naming the missing library, and the program goes on.
TEST_F(DeliveryRun, ADeliveryWhoseLibraryIsMissingFailsSayingWhichAndTheProgramGoesOn) {
    TPeerProcess server({"/usr/bin/python3", QUELVORA_PEERS "/smtp-peer.py", received_});
    ASSERT_GT(server.Port(), 0);
    const std::vector<std::string> mail = {"MailMode=2", "SmtpHost=127.0.0.1",
                                           "SmtpPort=" + std::to_string(server.Port()),
                                           "MailRecipients=suporte@lab.test", "SendFlags=265"};
    auto with = [](std::vector<std::string> options, const char* more) {
        options.push_back(more);
        return options;
    };
    struct Case {
        const char* Library;
        std::vector<std::string> Options;
        const char* Failure;
    } cases[] = {
        {"libcurl.so.4",
         {"WebMode=1", "WebUrl=http://127.0.0.1:9/dadevi/upload"},
         "[HTTP] HTTP error code: 2 (/"},
        {"libminizip.so.1", mail, "Cannot create the archive \""},
        // TLS from the first byte: the library is needed right after the connection.
        {"libssl.so.3", with(mail, "SmtpTls=2"), "TLS error: \"/"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Library);
        setOptions(test.Options);
        const std::vector<std::string> command = WithoutLibraries({test.Library}, {program_, "manager-call"});
        if (command.empty()) GTEST_SKIP() << "this system refuses a mount namespace";
        const ChildResult result = RunChild(command);
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_NE(result.Output.find("END"), std::string::npos) << "the program went on";
        const std::size_t failure = result.Output.find(test.Failure);
        ASSERT_NE(failure, std::string::npos) << result.Output;
        EXPECT_NE(result.Output.find(test.Library, failure), std::string::npos) << result.Output;
        setOptions({"WebMode=0", "MailMode=0", "SmtpTls=0"});
    }
}

// The options travel inside the program file: storing a password in a file every user can
// read says so.
TEST_F(DeliveryRun, StoringAPasswordInAFileEveryoneCanReadWarns) {
    struct Case {
        fs::perms Mode;
        const char* Assignment;
        bool Warns;
    };
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    const fs::perms group = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    for (const Case& c :
         {Case{everyone, "SmtpPassword=s3gredo", true}, Case{group, "SmtpPassword=s3gredo", false},
          Case{everyone, "SmtpUser=maria", false}, Case{everyone, "WebPassword=", false},
          Case{everyone, "ArchivePassword=zip", true}}) {
        fs::permissions(program_, c.Mode);
        const std::string command =
            std::string(DADEVI_OPTIONS) + " '" + program_ + "' set " + c.Assignment + " 2>&1";
        std::string said;
        if (FILE* output = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, output))
                said += buffer;
            EXPECT_EQ(pclose(output), 0) << said;
        }
        EXPECT_EQ(said.find("warning: ") != std::string::npos, c.Warns) << c.Assignment << ": " << said;
        if (c.Warns) {
            EXPECT_NE(said.find("chmod 0750"), std::string::npos) << said;
        }
    }
}

} // namespace
