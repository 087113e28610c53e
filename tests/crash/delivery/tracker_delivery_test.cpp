// Filing reports in a bug tracker. No tracker can run here: a Mantis stand-in started by the
// test answers the forms the Mantis steps read, and keeps its bugs in a file the test reads.
#include "crash/delivery/tracker_delivery.h"
#include "delivery_test_support.h"
#include "peer_process.h"
#include "zip_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class MantisDelivery : public DeliveryJobTest {
protected:
    void SetUp() override {
        DeliveryJobTest::SetUp();
        bugsFile_ = folder_.Path() + "/bugs.json";
        job_.Options.WebMode = 6;
        job_.Options.TrackerUser = "maria";
        job_.Options.TrackerPassword = "s3gredo";
        job_.Options.TrackerProject = "Tabelas";
        job_.Options.TrackerCategory = "Crash";
        job_.Options.TrackerAssignee = "maria";
        job_.ProgramVersion = "1.0.0.0";
        job_.ShowResultBox = [this](const std::string&, const std::string& text, bool) {
            boxes_.push_back(text);
        };
    }
    // The stand-in with these bugs (a JSON list).
    std::unique_ptr<TPeerProcess> startTracker(const std::string& bugs) {
        std::ofstream(bugsFile_) << bugs;
        auto tracker = std::make_unique<TPeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", QUELVORA_PEERS "/mantis-stand-in.py", bugsFile_, "maria", "s3gredo"});
        EXPECT_GT(tracker->Port(), 0) << "the Mantis stand-in did not start";
        job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(tracker->Port()) + "/mantis";
        return tracker;
    }
    QJsonArray bugs() {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadWholeFile(bugsFile_))).array();
    }

    std::string bugsFile_;
    std::vector<std::string> boxes_;
};

// A site that trickles its answer for ever: the delivery's deadline (1.5 s here) ends the
// whole conversation, not a time-out per request.
TEST_F(MantisDelivery, ATricklingSiteEndsByTheDeliveryDeadline) {
    TPeerProcess peer({"/usr/bin/python3", QUELVORA_PEERS "/slow-peer.py", "trickle", "--every", "0.1", "--text",
                       "HTTP/1.1 200 OK\\r\\nX-Trickle: "});
    ASSERT_GT(peer.Port(), 0);
    job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/mantis";
    setenv("DADEVI_DELIVERY_TIME_LIMIT_MS", "1500", 1);
    EXPECT_EQ(deliverWithin(peer), false);
    unsetenv("DADEVI_DELIVERY_TIME_LIMIT_MS");
    EXPECT_LT(took_, std::chrono::seconds(4));
    EXPECT_NE(failures_.find("Code: eeWebTrakerError"), std::string::npos) << failures_;
    EXPECT_NE(failures_.find("timed out"), std::string::npos) << failures_;
}

TEST_F(MantisDelivery, ANewReportBecomesABugWithTheArchive) {
    const auto tracker = startTracker("[]");
    ASSERT_TRUE(deliver()) << failures_;
    const QJsonArray filed = bugs();
    ASSERT_EQ(filed.size(), 1);
    const QJsonObject bug = filed[0].toObject();
    EXPECT_EQ(bug["summary"].toString().toStdString(), "[v1.0.0.0 - 1]: EAccessViolation (1A2B)");
    EXPECT_EQ(bug["description"].toString().toStdString(), "Access violation");
    EXPECT_EQ(bug["handler_id"].toString().toStdString(), "5");
    EXPECT_EQ(bug["category"].toString().toStdString(), "Crash");
    EXPECT_EQ(bug["severity"].toString().toStdString(), "50");
    EXPECT_EQ(bug["project_id"].toString().toStdString(), "3");
    EXPECT_EQ(bug["view_state"].toString().toStdString(), "10");
    const QJsonObject file = bug["file"].toObject();
    EXPECT_EQ(file["filename"].toString().toStdString(), "BugReport.zip");
    const std::string archive = folder_.Path() + "/filed.zip";
    std::ofstream(archive, std::ios::binary)
        << QByteArray::fromHex(file["content"].toString().toLatin1()).toStdString();
    const std::optional<ZipEntries> entries = ReadZip(archive);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->at(0).second, job_.ReportText + "\r\n\r\n\r\n");
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Login...", "Select project...", "Searching..."}));
}

TEST_F(MantisDelivery, TheSameReportAgainRaisesTheOccurrenceNumber) {
    const auto tracker = startTracker(R"json([{"id": 3, "summary": "[v0.9 - 2]: EOther (FFFF)", "status": 50},
        {"id": 7, "summary": "[v0.9 - 4]: EAccessViolation (1A2B)", "status": 50, "description": "first"}])json");
    ASSERT_TRUE(deliver()) << failures_;
    const QJsonArray after = bugs();
    ASSERT_EQ(after.size(), 2) << "no new bug";
    EXPECT_EQ(after[0].toObject()["summary"].toString().toStdString(), "[v0.9 - 2]: EOther (FFFF)");
    EXPECT_EQ(after[1].toObject()["summary"].toString().toStdString(), "[v0.9 - 5]: EAccessViolation (1A2B)");
    const QJsonArray sent = after[1].toObject()["updated_with"].toArray();
    EXPECT_TRUE(sent.contains("update_mode") && sent.contains("severity") && sent.contains("description"));
    EXPECT_EQ(statuses_.back(), "Modifying...");
}

TEST_F(MantisDelivery, AClosedBugOrOneAt9999IsLeftAsItIs) {
    struct Case {
        const char* Bugs;
        const char* Summary;
        bool Box;
    };
    for (const Case& c :
         {Case{R"json([{"id": 7, "summary": "[v0.9 - 4]: EAccessViolation (1A2B)", "status": 80}])json",
               "[v0.9 - 4]: EAccessViolation (1A2B)", true},
          Case{R"json([{"id": 7, "summary": "[v0.9 - 9999]: EAccessViolation (1A2B)", "status": 50}])json",
               "[v0.9 - 9999]: EAccessViolation (1A2B)", false}}) {
        boxes_.clear();
        const auto tracker = startTracker(c.Bugs);
        EXPECT_TRUE(deliver()) << failures_ << "it counts as done";
        EXPECT_EQ(bugs()[0].toObject()["summary"].toString().toStdString(), c.Summary);
        EXPECT_FALSE(bugs()[0].toObject().contains("updated_with"));
        EXPECT_EQ(boxes_.size(), c.Box ? 1u : 0u);
        if (c.Box) {
            EXPECT_EQ(boxes_[0],
                      "These BUG is just closed.\r\nContact the program support to obtain an update.");
        }
    }
}

TEST_F(MantisDelivery, AFailingStepRecordsItsText) {
    struct Case {
        const char* Setting;
        const char* Value;
        const char* Message;
    };
    const auto tracker = startTracker("[]");
    for (const Case& c : {Case{"password", "wrong", "Invalid login request."},
                          Case{"project", "Nenhum", "Invalid selection request."}}) {
        job_.Options.TrackerPassword = std::string(c.Setting) == "password" ? c.Value : "s3gredo";
        job_.Options.TrackerProject = std::string(c.Setting) == "project" ? c.Value : "Tabelas";
        EXPECT_FALSE(deliver());
        EXPECT_NE(failures_.find("Code: eeWebTrakerError - Address: 0000000000000000 - Message: \"" +
                                 std::string(c.Message) + "\""),
                  std::string::npos)
            << failures_;
    }
    EXPECT_TRUE(bugs().isEmpty());
}

// The same three paths in every tracker: a new bug with the archive, the occurrence number
// raised on the bug found, and a closed bug left alone.
struct TTrackerCase {
    int WebMode;
    const char* StandIn;
    const char* Path;
    const char* TitleField;
    const char* ClosedStatus;
    const char* ArchiveField;
};

class TrackerStandIns : public MantisDelivery, public testing::WithParamInterface<TTrackerCase> {
protected:
    std::unique_ptr<TPeerProcess> startStandIn(const std::string& bugs) {
        const TTrackerCase& c = GetParam();
        std::ofstream(bugsFile_) << bugs;
        auto tracker = std::make_unique<TPeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", std::string(QUELVORA_PEERS "/") + c.StandIn, bugsFile_, "maria", "s3gredo"});
        EXPECT_GT(tracker->Port(), 0) << c.StandIn;
        job_.Options.WebMode = c.WebMode;
        job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(tracker->Port()) + c.Path;
        return tracker;
    }
    std::string bug(const std::string& title, const std::string& status) {
        return std::string("[{\"id\": 7, \"") + GetParam().TitleField + "\": \"" + title +
               "\", \"status\": \"" + status + "\"}]";
    }
    std::string titleOf(int index) {
        return bugs()[index].toObject()[GetParam().TitleField].toString().toStdString();
    }
};

TEST_P(TrackerStandIns, NewBugRaisedOccurrenceAndClosedBug) {
    {
        const auto tracker = startStandIn("[]");
        ASSERT_TRUE(deliver()) << failures_;
        ASSERT_EQ(bugs().size(), 1);
        EXPECT_EQ(titleOf(0), "[v1.0.0.0 - 1]: EAccessViolation (1A2B)");
        const QJsonObject archive = bugs()[0].toObject()[GetParam().ArchiveField].toObject();
        EXPECT_EQ(archive["filename"].toString().toStdString(), "BugReport.zip");
        EXPECT_GT(archive["size"].toInt(), 0);
    }
    {
        const auto tracker = startStandIn(bug("[v0.9 - 4]: EAccessViolation (1A2B)", "open"));
        ASSERT_TRUE(deliver()) << failures_;
        ASSERT_EQ(bugs().size(), 1);
        EXPECT_EQ(titleOf(0), "[v0.9 - 5]: EAccessViolation (1A2B)");
    }
    {
        boxes_.clear();
        const auto tracker =
            startStandIn(bug("[v0.9 - 4]: EAccessViolation (1A2B)", GetParam().ClosedStatus));
        EXPECT_TRUE(deliver()) << failures_;
        EXPECT_EQ(titleOf(0), "[v0.9 - 4]: EAccessViolation (1A2B)");
        EXPECT_EQ(boxes_.size(), 1u) << "the bug is closed";
    }
    {
        const auto tracker = startStandIn("[]");
        job_.Options.TrackerPassword = "wrong";
        EXPECT_FALSE(deliver());
        EXPECT_NE(failures_.find("Message: \"Invalid login request.\""), std::string::npos) << failures_;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trackers, TrackerStandIns,
    testing::Values(TTrackerCase{6, "mantis-stand-in.py", "/mantis", "summary", "80", "file"},
                    TTrackerCase{4, "bugzilla-stand-in.py", "/bugzilla", "short_desc", "CLOSED",
                                 "attachment"},
                    TTrackerCase{5, "fogbugz-stand-in.py", "/fogbugz", "sTitle", "closed", "File1"}));

TEST(TrackerTitle, TitleSearchAndOccurrence) {
    EXPECT_EQ(TrackerTitle("1.0.0.0", "EAccessViolation", "1A2B"), "[v1.0.0.0 - 1]: EAccessViolation (1A2B)");
    EXPECT_EQ(TrackerSearchText("EAccessViolation", "1A2B"), "EAccessViolation (1A2B)");
    EXPECT_EQ(RaiseOccurrence("[v1.0 - 4]: E (1)"), "[v1.0 - 5]: E (1)");
    EXPECT_EQ(RaiseOccurrence("[v1.0 - 9998]: E (1)"), "[v1.0 - 9999]: E (1)");
    EXPECT_EQ(RaiseOccurrence("[v1.0 - 9999]: E (1)"), std::nullopt);
    EXPECT_EQ(RaiseOccurrence("a title of somebody else"), "a title of somebody else");
}

} // namespace

namespace {

TEST(FormPage, ReadsInputsListsAndTextAreasAsABrowserWould) {
    const TFormPage page(ReadWholeFile(QUELVORA_SOURCE "/fuzz/corpus/form_page/mantis_update.html"));
    EXPECT_EQ(page.InputValue("UPDATE_MODE"), "1");
    EXPECT_EQ(page.InputValue("summary"), "[v1.0 - 4]: EAccessViolation (1A2B) & \"more\"");
    EXPECT_EQ(page.SelectedOption("severity"), "50");
    EXPECT_EQ(page.SelectedOption("status"), "80") << "unquoted attributes, no closing tags";
    EXPECT_EQ(page.OptionWithText("project_id", "Tabelas"), "3");
    EXPECT_EQ(page.OptionWithText("project_id", "Nenhum"), std::nullopt);
    EXPECT_EQ(page.TextAreaValue("description"), "first line <b>\nsecond line");
    EXPECT_EQ(page.InputValue("no such input"), std::nullopt);
    EXPECT_EQ(TFormPage("<select name=a><option>x</option><option>y</option></select>").SelectedOption("a"),
              "x");
}

} // namespace
