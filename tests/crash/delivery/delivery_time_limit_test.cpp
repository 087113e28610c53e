// A fault's report run has a time limit for a run that is stuck (a lock the allocator
// holds); a delivery that waits for a slow server is no stuck run. Access violations of
// dadevi-demo, whose reports go to servers that answer late or trickle for ever.
#include "crash/report/report_items.h"
#include "delivery_test_support.h"
#include "peer_process.h"
#include "run_test_support.h"

namespace {

namespace fs = std::filesystem;

class DeliveryTimeLimit : public ProgramCopyTest {
protected:
    DeliveryTimeLimit() : ProgramCopyTest(DADEVI_DEMO, "dadevi-demo") {}
    void SetUp() override {
        ProgramCopyTest::SetUp();
        received_ = (folder_ / "received").string();
        fs::create_directories(received_ + "/reports");
        // A short limit, so that a server slower than it shows what the limit does.
        setenv("DADEVI_RUN_TIME_LIMIT_MS", "1000", 1);
    }
    void TearDown() override {
        unsetenv("DADEVI_RUN_TIME_LIMIT_MS");
        unsetenv("DADEVI_DELIVERY_TIME_LIMIT_MS");
        ProgramCopyTest::TearDown();
    }
    std::unique_ptr<TPeerProcess> startPeer(std::vector<std::string> command) {
        command.insert(command.begin(), "/usr/bin/python3");
        auto peer = std::make_unique<TPeerProcess>(command);
        EXPECT_GT(peer->Port(), 0) << command[1];
        return peer;
    }
    // The reports of the log: the run's own, and no short one of the time limit.
    void expectOneWholeReport(const ChildResult& result) {
        EXPECT_FALSE(result.TimedOut) << result.Output;
        const std::vector<std::string> reports = StoredReports(logFile_);
        ASSERT_EQ(reports.size(), 1u) << result.Output;
        EXPECT_NE(ReadItem(reports[0], "2.6").value_or(""), "Unresolved") << "the time limit ended the run";
    }
    std::string received_;
};

TEST_F(DeliveryTimeLimit, AServerAnsweringLaterThanTheLimitGetsTheReport) {
    struct Case {
        const char* Peer;
        std::vector<std::string> PeerArguments;
        std::vector<std::string> Options; // with PORT for the slow peer's port
        std::string Arrived;              // a file of the received folder, or a prefix in reports/
    };
    const std::vector<Case> cases = {
        {"smtp-peer.py",
         {},
         {"MailMode=2", "SmtpHost=127.0.0.1", "SmtpPort=PORT", "MailRecipients=s@lab.test"},
         "message-1.eml"},
        {"http-peer.py", {}, {"WebMode=1", "WebUrl=http://127.0.0.1:PORT/upload"}, "request-1.txt"},
        {"ftp-peer.py",
         {"maria", "s3gredo"},
         {"WebMode=3", "WebUrl=ftp://127.0.0.1:PORT/reports/", "WebUser=maria", "WebPassword=s3gredo"},
         "reports/BugReport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Peer);
        fs::remove_all(received_);
        fs::create_directories(received_ + "/reports");
        fs::remove(logFile_);
        std::vector<std::string> command = {QUELVORA_PEERS "/" + std::string(c.Peer), received_};
        command.insert(command.end(), c.PeerArguments.begin(), c.PeerArguments.end());
        const auto server = startPeer(command);
        // The server's first words come 2.5 s late: more than twice the run's time limit.
        const auto slow = startPeer(
            {QUELVORA_PEERS "/slow-peer.py", "relay", std::to_string(server->Port()), "--delay", "2.5"});
        std::vector<std::string> options = {"MailMode=0", "WebMode=0"};
        for (std::string option : c.Options) {
            if (const std::size_t port = option.find("PORT"); port != std::string::npos)
                option.replace(port, 4, std::to_string(slow->Port()));
            options.push_back(option);
        }
        setOptions(options);
        const ChildResult result = run({"access-violation"});
        expectOneWholeReport(result);
        bool arrived = false;
        const fs::path target = fs::path(received_) / c.Arrived;
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            arrived = arrived || entry.path().filename().string().starts_with(target.filename().string());
        EXPECT_TRUE(arrived) << result.Output;
    }
}

// A server that trickles for ever: the delivery's own deadline (2 s here) ends it, and the
// program ends as an access violation does, its report in the log.
TEST_F(DeliveryTimeLimit, ATricklingServerCostsTheDeliveryDeadlineOnly) {
    const auto slow = startPeer({QUELVORA_PEERS "/slow-peer.py", "trickle", "--every", "0.1"});
    setenv("DADEVI_DELIVERY_TIME_LIMIT_MS", "2000", 1);
    setOptions({"MailMode=2", "SmtpHost=127.0.0.1", "SmtpPort=" + std::to_string(slow->Port()),
                "MailRecipients=s@lab.test"});
    const auto start = std::chrono::steady_clock::now();
    const ChildResult result = RunChild({program_, "access-violation"}, std::chrono::seconds(15));
    expectOneWholeReport(result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

} // namespace
