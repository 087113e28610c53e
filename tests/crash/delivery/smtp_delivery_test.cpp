// E-mail delivery by SMTP to a real server on loopback (aiosmtpd, started by the test), and
// to servers that stay silent or hang up.
#include "crash/delivery/smtp_message.h"
#include "crash/net/mx_lookup.h"
#include "crash/net/smtp_reply.h"
#include "delivery_test_support.h"
#include "peer_process.h"
#include "zip_reader.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// One mail as the SMTP peer saved it: Message is the whole received text with CRLF line ends, and
// Envelope holds the dialogue's sender, recipients and login as the "from=", "to=" and "login="
// lines that the tests compare.
struct TReceivedMail {
    std::string Message;  // as the server received it
    std::string Envelope; // from=, to=, login=
};

// Pairs message-N.eml with message-N.txt, counting up from 1 and stopping at the first number with
// no .eml. A gap therefore ends the list, so a test that deletes message-1.eml sees no mails at
// all.
std::vector<TReceivedMail> receivedMails(const std::string& folder) {
    std::vector<TReceivedMail> mails;
    for (int i = 1; fs::exists(folder + "/message-" + std::to_string(i) + ".eml"); ++i) {
        const std::string base = folder + "/message-" + std::to_string(i);
        mails.push_back({ReadWholeFile(base + ".eml"), ReadWholeFile(base + ".txt")});
    }
    return mails;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text followed by CRLF becomes a line. For "a\r\nb" the result is {"a"}, and "b" is
    // dropped, so callers must keep the final CRLF in what they pass.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The Base64 lines of the message's attachment part, up to the empty line that ends it.
std::vector<std::string> attachmentLines(const std::string& message) {
    // The first filename=" marks the attachment part. Its body begins after the blank line that
    // ends the part's headers and stops at the next line that starts with "--", which is the
    // boundary.
    const std::size_t start = message.find("filename=\"");
    const std::size_t body = message.find("\r\n\r\n", start);
    const std::size_t end = message.find("\r\n--", body + 4);
    // A search from npos also gives npos, so one check here covers a message with no attachment as
    // well as a truncated one.
    if (start == std::string::npos || body == std::string::npos || end == std::string::npos) return {};
    // The +2 keeps the CRLF of the last Base64 line, so splitLines returns it. The boundary line
    // itself is left out.
    return splitLines(message.substr(body + 4, end - body - 4 + 2));
}

// Plain SMTP delivery (MailMode 2) to a peer on loopback. The subject holds a CRLF so the tests
// can see it reach the header as a space. The two recipients use the "; " separator.
class SmtpDelivery : public DeliveryJobTest {
protected:
    void SetUp() override {
        DeliveryJobTest::SetUp();
        mails_ = folder_.Path() + "/mails";
        fs::create_directories(mails_);
        job_.Options.MailMode = 2;
        job_.Options.SmtpHost = "127.0.0.1";
        job_.Options.MailSubject = "Erro no\r\nprograma";
        job_.Options.MailMessage = "Um erro ocorreu.";
        job_.Options.MailRecipients = "ana@lab.test; rui@lab.test";
    }
    // Clears the limits that single tests set, so that a shorter time-out does not carry into the
    // next test.
    void TearDown() override {
        unsetenv("DADEVI_SOCKET_TIMEOUT_MS");
        unsetenv("DADEVI_DELIVERY_TIME_LIMIT_MS");
    }

    // The returned pointer owns the peer process and must outlive the delivery. The job's port is
    // pointed at the new peer, so whichever peer was started last receives the mail.
    std::unique_ptr<TPeerProcess> startServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> command = {"/usr/bin/python3", QUELVORA_PEERS "/smtp-peer.py", mails_};
        command.insert(command.end(), extra.begin(), extra.end());
        auto server = std::make_unique<TPeerProcess>(command);
        EXPECT_GT(server->Port(), 0) << "the SMTP peer did not start";
        job_.Options.SmtpPort = server->Port();
        return server;
    }
    // One of the slow peers; the delivery goes to it.
    std::unique_ptr<TPeerProcess> startSlowPeer(std::vector<std::string> arguments) {
        // The interpreter and the script go in front of the mode arguments ("trickle", "silent" or
        // "relay").
        arguments.insert(arguments.begin(), {"/usr/bin/python3", QUELVORA_PEERS "/slow-peer.py"});
        auto peer = std::make_unique<TPeerProcess>(arguments);
        EXPECT_GT(peer->Port(), 0) << "the slow peer did not start";
        job_.Options.SmtpPort = peer->Port();
        return peer;
    }

    std::string mails_;
};

// Recipients of one server share one conversation: one message, to both, and a goodbye.
TEST_F(SmtpDelivery, TwoRecipientsShareOneDialogueAndOneMessageWithTheArchive) {
    // The peer accepts only this login, so delivery succeeds only if AUTH sends the configured
    // user and password.
    const auto server = startServer({"--user", "maria", "--password", "s3gredo"});
    job_.Options.SmtpUser = "maria";
    job_.Options.SmtpPassword = "s3gredo";
    ASSERT_TRUE(deliver()) << failures_;
    const std::vector<TReceivedMail> mails = receivedMails(mails_);
    ASSERT_EQ(mails.size(), 1u);
    // Both recipients sit on one "to=" line, which shows a single dialogue. The sender is the
    // job's default address.
    EXPECT_EQ(mails[0].Envelope, "from=dadevilog@example.com\nto=ana@lab.test,rui@lab.test\nlogin=maria\n");
    // Exactly one QUIT is logged, one per conversation and not one per recipient.
    EXPECT_EQ(ReadWholeFile(mails_ + "/quits.txt"), "QUIT\n") << "the conversation ends with QUIT";

    const std::vector<std::string> lines = splitLines(mails[0].Message);
    // Indices 0 to 17 are read below, so at least 18 lines must exist.
    ASSERT_GT(lines.size(), 17u);
    EXPECT_TRUE(lines[0].starts_with("Date: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("From: \"")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("\" <dadevilog@example.com>")) << lines[1];
    // The CRLF in the configured subject arrives as a space, so it cannot start a header line of
    // its own.
    EXPECT_EQ(lines[2], "Subject: Erro no programa");
    EXPECT_EQ(lines[3], "To: <ana@lab.test>,");
    EXPECT_EQ(lines[4], " <rui@lab.test>");
    EXPECT_EQ(lines[5], "Content-Type: multipart/mixed; boundary=\"=_xcjvnxkbhvfkxzhfdbvzldjhfv\";");
    EXPECT_EQ(lines[6], "MIME-Version: 1.0");
    EXPECT_TRUE(lines[7].starts_with("Message-ID: <") && lines[7].ends_with("@dadevilog.quelvora.local>"));
    const std::vector<std::string> body(lines.begin() + 8, lines.begin() + 18);
    EXPECT_EQ(body, (std::vector<std::string>{"", "This is a multi-part message in MIME format", "",
                                              "--=_xcjvnxkbhvfkxzhfdbvzldjhfv", "Content-Type: text/plain",
                                              "Content-Transfer-Encoding: 7bit", "", "Um erro ocorreu.", "",
                                              "--=_xcjvnxkbhvfkxzhfdbvzldjhfv"}));
    // Parameters are folded onto continuation lines indented by eight spaces, and a blank line
    // ends the part headers.
    EXPECT_NE(
        mails[0].Message.find("Content-Type: application/octet-stream;\r\n        name=\"BugReport.zip\"\r\n"
                              "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
                              "        filename=\"BugReport.zip\"\r\n\r\n"),
        std::string::npos);
    EXPECT_TRUE(mails[0].Message.ends_with("\r\n--=_xcjvnxkbhvfkxzhfdbvzldjhfv--\r\n"));

    // The attachment unpacked: the log copy with the report.
    std::string encoded;
    for (const std::string& line : attachmentLines(mails[0].Message)) {
        // The Base64 text is broken into lines of at most 80 characters.
        EXPECT_LE(line.size(), 80u);
        encoded += line;
    }
    const std::string archive = folder_.Path() + "/received.zip";
    std::ofstream(archive, std::ios::binary) << Base64Decoded(encoded);
    const std::optional<ZipEntries> entries = ReadZip(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).first, "tabelas.dlf");
    // The archive holds a single entry, the log copy, which is the report followed by three CRLFs.
    EXPECT_EQ(entries->at(0).second, job_.ReportText + "\r\n\r\n\r\n");

    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), "Message 1/1: Connecting with server..."),
              statuses_.end());
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), "Message 1/1: Message sent."), statuses_.end());
    // After a successful delivery, neither the archive nor the log copy is left on disk.
    EXPECT_FALSE(fs::exists(job_.Files.Archive)) << "the temporary files are gone";
    EXPECT_FALSE(fs::exists(job_.Files.LogCopy));
}

TEST_F(SmtpDelivery, ReportInTheBodyAndALineOfADotArriveAsWritten) {
    const auto server = startServer();
    job_.Options.MailRecipients = "ana@lab.test";
    job_.Options.ReportInBody = true;
    // A line holding just "." would end SMTP DATA, and a line starting with ".." loses a dot if it
    // is not stuffed. Both must reach the server unchanged.
    job_.ReportText = job_.TextToSend = "first line\r\n.\r\n..two dots\r\nlast line";
    ASSERT_TRUE(deliver()) << failures_;
    const std::vector<TReceivedMail> mails = receivedMails(mails_);
    ASSERT_EQ(mails.size(), 1u);
    // With ReportInBody the message text is followed by three CRLFs, the report as written, and
    // then the closing boundary.
    EXPECT_NE(mails[0].Message.find(
                  "\r\n\r\nUm erro ocorreu.\r\n\r\n\r\nfirst line\r\n.\r\n..two dots\r\nlast line\r\n"
                  "--=_xcjvnxkbhvfkxzhfdbvzldjhfv--\r\n"),
              std::string::npos)
        << mails[0].Message;
    EXPECT_EQ(mails[0].Message.find("filename="), std::string::npos) << "no archive: nothing else to send";
}

TEST_F(SmtpDelivery, AServerAnswering421ToHeloFailsWithTheConversationLog) {
    // The peer answers HELO with 421, so the failure must carry the dialogue up to that reply.
    const auto server = startServer({"--refuse-helo"});
    job_.Options.MailRecipients = "ana@lab.test";
    EXPECT_FALSE(deliver());
    EXPECT_NE(failures_.find("[WARNING] - Code: eeEmailSMTPError"), std::string::npos) << failures_;
    // The failure message starts with the socket log: the connection line, then the peer's 220
    // greeting, each line ending in CRLF.
    EXPECT_NE(failures_.find("Message: \"[SMTP] Connected to 127.0.0.1 port " +
                             std::to_string(server->Port()) + "\r\n220 "),
              std::string::npos)
        << failures_;
    EXPECT_NE(failures_.find("\r\nHELO "), std::string::npos);
    // The quoted log closes after the 421 reply, ending the failure entry.
    EXPECT_NE(failures_.find("\r\n421 Service not available, closing transmission channel\r\n\"\n"),
              std::string::npos)
        << failures_;
    EXPECT_TRUE(receivedMails(mails_).empty());
}

TEST_F(SmtpDelivery, OneRecipientDeliveredIsEnoughAndALineEndInAnAddressIsRefused) {
    const auto server = startServer();
    // The second "address" smuggles a CRLF and a RCPT TO command. It must be refused whole, and it
    // must never become an extra recipient.
    job_.Options.MailRecipients = "ana@lab.test, rui@lab.test>\r\nRCPT TO:<eva@lab.test";
    job_.Options.MailMode = 2;
    // Delivery still counts as a success, because one valid recipient, ana, was delivered.
    ASSERT_TRUE(deliver()) << failures_;
    ASSERT_EQ(receivedMails(mails_).size(), 1u);
    EXPECT_EQ(receivedMails(mails_)[0].Envelope, "from=dadevilog@example.com\nto=ana@lab.test\nlogin=\n");
    // The refused address is quoted with its CRLF shown as a space, and only ana appears in the
    // envelope.
    EXPECT_NE(failures_.find("[SMTP] Invalid e-mail address: \"rui@lab.test> RCPT TO:<eva@lab.test\""),
              std::string::npos)
        << failures_;
}

// A server that accepts and then says nothing, and one that hangs up in the middle: the
// delivery ends with the error within its time-out.
struct TSilentPeer {
    // With false, no thread runs and nothing ever calls accept. The connection waits in the
    // listener's backlog and never gets a greeting. With true, the thread accepts one connection,
    // sends a 220 greeting without the trailing NUL, reads once and closes.
    explicit TSilentPeer(bool greetThenHangUp) {
        if (greetThenHangUp)
            Peer = std::thread([this] {
                const int connection = accept(Listener.Socket(), nullptr, nullptr);
                const char greeting[] = "220 peer.test ready\r\n";
                // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the
                // test process.
                send(connection, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
                char buffer[256];
                recv(connection, buffer, sizeof buffer, 0);
                close(connection);
            });
    }
    // The thread reads Listener, so it must be joined here, before the members are destroyed.
    ~TSilentPeer() {
        if (Peer.joinable()) Peer.join();
    }
    // Listener is declared before Peer, so it exists before the constructor body starts the thread
    // that uses its socket.
    TSilentListener Listener;
    std::thread Peer;
};

TEST_F(SmtpDelivery, ASilentServerEndsTheDeliveryWithinItsTimeOut) {
    TSilentPeer peer(false);
    job_.Options.SmtpPort = peer.Listener.Port();
    job_.Options.MailRecipients = "ana@lab.test";
    // A 400 ms socket time-out. The 3 s bound below shows the wait ends by that time-out.
    setenv("DADEVI_SOCKET_TIMEOUT_MS", "400", 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(deliver());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(failures_.find("[SMTP] Socket timeout.\r\nSocket log:\r\nConnected to 127.0.0.1 port "),
              std::string::npos)
        << failures_;
}

TEST_F(SmtpDelivery, AServerHangingUpMidDialogueEndsTheDeliveryWithItsLog) {
    TSilentPeer peer(true);
    job_.Options.SmtpPort = peer.Listener.Port();
    job_.Options.MailRecipients = "ana@lab.test";
    EXPECT_FALSE(deliver());
    // The peer read once and hung up, so the client's next recv reports the reset. The failure
    // text includes the greeting and HELO it saw.
    EXPECT_NE(failures_.find("[SMTP] Error into \"recv\": \"Connection reset by peer\"\r\nSocket log:\r\n"),
              std::string::npos)
        << failures_;
    EXPECT_NE(failures_.find("220 peer.test ready\r\nHELO "), std::string::npos) << failures_;
}

// Slow servers: each delivery has a deadline of its own for the whole conversation (1.5 s
// here), however the server trickles; a server slower than a time-out but within the
// deadline still gets the mail.
TEST_F(SmtpDelivery, SlowServersGetTheMailOrEndByTheDeadline) {
    // A 1.5 s deadline for the whole conversation, whatever the per-read time-out is.
    setenv("DADEVI_DELIVERY_TIME_LIMIT_MS", "1500", 1);
    job_.Options.MailRecipients = "ana@lab.test; rui@lab.test; eva@lab.test";
    {
        SCOPED_TRACE("a greeting that trickles for ever, a byte every 0.1 s");
        // The greeting is a "220-" continuation that never ends. Each byte arrives before a read
        // times out, so only the deadline can stop the wait.
        const auto peer = startSlowPeer({"trickle", "--every", "0.1", "--text", "220-"});
        EXPECT_EQ(deliverWithin(*peer), false) << took_.count() << " ms";
        EXPECT_LT(took_, std::chrono::seconds(4));
        EXPECT_NE(failures_.find("[SMTP] Socket timeout: the conversation did not end in time.\r\nSocket "
                                 "log:\r\nConnected to 127.0.0.1"),
                  std::string::npos)
            << failures_;
        // The search starts at position 1, which skips the first warning. Finding no second
        // warning shows one failed conversation, not one per recipient.
        EXPECT_EQ(failures_.find("[WARNING]", 1), std::string::npos) << "one conversation: " << failures_;
    }
    {
        // Three recipients share one conversation, so the silent server costs a single wait.
        SCOPED_TRACE("a silent server and three recipients: one wait, not three of 30 s");
        const auto peer = startSlowPeer({"silent"});
        EXPECT_EQ(deliverWithin(*peer), false) << took_.count() << " ms";
        EXPECT_LT(took_, std::chrono::seconds(4));
        EXPECT_NE(failures_.find("[SMTP] Socket timeout: the conversation did not end in time."),
                  std::string::npos)
            << failures_;
    }
    {
        SCOPED_TRACE("a greeting after 0.8 s");
        const auto server = startServer();
        const auto relay = startSlowPeer({"relay", std::to_string(server->Port()), "--delay", "0.8"});
        // The deadline is raised before delivering, so the 0.8 s delay fits within it.
        setenv("DADEVI_DELIVERY_TIME_LIMIT_MS", "5000", 1);
        EXPECT_EQ(deliverWithin(*relay), true) << failures_;
        // The delivery took at least the relay's 0.8 s delay, which shows it waited for the late
        // greeting instead of giving up.
        EXPECT_GE(took_, std::chrono::milliseconds(800));
        EXPECT_EQ(receivedMails(mails_).size(), 1u);
    }
}

TEST_F(SmtpDelivery, TheProgressWindowsCancelEndsTheConversation) {
    const auto server = startServer();
    // The relay holds the greeting back for 5 s, so only the cancel at 300 ms can end the delivery
    // under 3 s.
    const auto relay = startSlowPeer({"relay", std::to_string(server->Port()), "--delay", "5"});
    job_.Options.MailRecipients = "ana@lab.test";
    progress().CancelAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_EQ(deliverWithin(*relay), false);
    EXPECT_LT(took_, std::chrono::seconds(3));
    EXPECT_NE(failures_.find("[SMTP] Cancelled by the user."), std::string::npos) << failures_;
    EXPECT_TRUE(receivedMails(mails_).empty());
}

// A name that does not resolve is no address: never 0.0.0.0, which is this machine (where a
// server listens on the same port and would get the report and the login).
TEST_F(SmtpDelivery, AHostThatDoesNotResolveFailsWithItsName) {
    // A server that would accept the login listens on loopback. Failing with no mail received
    // shows the unresolved name was not turned into a local address.
    const auto server = startServer({"--user", "maria", "--password", "s3gredo"});
    job_.Options.SmtpHost = "no-such-host.invalid";
    job_.Options.SmtpUser = "maria";
    job_.Options.SmtpPassword = "s3gredo";
    job_.Options.MailRecipients = "ana@lab.test";
    EXPECT_FALSE(deliver());
    EXPECT_NE(failures_.find("[SMTP] Cannot resolve the host \"no-such-host.invalid\": "), std::string::npos)
        << failures_;
    EXPECT_TRUE(receivedMails(mails_).empty());
}

// Portuguese texts as a mail program shows them: Python's email package reads the mail.
TEST_F(SmtpDelivery, TextsBeyondAsciiArriveReadable) {
    const auto server = startServer();
    job_.Options.MailRecipients = "ana@lab.test";
    // A UTF-8 subject longer than one header line, so it must be encoded and folded and still
    // decode back to the same text.
    job_.Options.MailSubject = "Relat\xc3\xb3rio de erro: a\xc3\xa7\xc3\xa3o n\xc3\xa3o conclu\xc3\xad"
                               "da " +
                               std::string(40, 'x') + " \xe2\x82\xac";
    job_.Sender = "\"Jo\xc3\xa3o Farmac\xc3\xaautico\" <joao@lab.test>";
    job_.Options.ReportInBody = true;
    // 1509 characters, longer than the 998-character line limit checked below, yet the decoded
    // body must keep it as one line. The line "=end" must also come back unchanged.
    const std::string longLine = "Modules: " + std::string(1500, 'm');
    job_.ReportText = job_.TextToSend =
        "Name: Jo\xc3\xa3o Farmac\xc3\xaautico\r\n" + longLine + "\r\n=end\r\n";
    ASSERT_TRUE(deliver()) << failures_;
    ASSERT_EQ(receivedMails(mails_).size(), 1u);
    // The script prints six one-line fields: subject, display name, address, charset, longest raw
    // line, and defect count. The decoded body comes after them.
    const char* reader = R"(import sys, email, email.policy
raw = open(sys.argv[1], 'rb').read()
mail = email.message_from_bytes(raw, policy=email.policy.default)
body = mail.get_body(('plain',))
out = [str(mail['subject']), mail['from'].addresses[0].display_name, mail['from'].addresses[0].addr_spec,
       body.get_content_charset(), str(max(len(line) for line in raw.split(b'\r\n'))),
       str(len(mail.defects) + len(body.defects)), body.get_content()]
sys.stdout.buffer.write('\n'.join(out).encode('utf-8'))
)";
    const ChildResult read = RunChild({"/usr/bin/python3", "-c", reader, mails_ + "/message-1.eml"});
    ASSERT_EQ(read.ExitCode, 0) << read.Output;
    std::vector<std::string> fields;
    std::istringstream lines(read.Output);
    // Only six lines are taken as fields, and what is left in the stream is the body.
    for (std::string line; fields.size() < 6 && std::getline(lines, line);)
        fields.push_back(line);
    ASSERT_EQ(fields.size(), 6u) << read.Output;
    EXPECT_EQ(fields[0], job_.Options.MailSubject);
    EXPECT_EQ(fields[1], "Jo\xc3\xa3o Farmac\xc3\xaautico");
    EXPECT_EQ(fields[2], "joao@lab.test");
    EXPECT_EQ(fields[3], "utf-8");
    EXPECT_LE(std::stoi(fields[4]), 998) << "the longest line";
    EXPECT_EQ(fields[5], "0") << "defects the reader found";
    std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    // Carriage returns are dropped so the comparison depends only on "\n" line ends.
    std::erase(text, '\r');
    std::string expected =
        "Um erro ocorreu.\n\n\nName: Jo\xc3\xa3o Farmac\xc3\xaautico\n" + longLine + "\n=end\n";
    // Only the prefix is compared, so anything after the report in the decoded body is ignored.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
}

// SmtpTls 3: without STARTTLS neither the login nor the report goes out.
TEST_F(SmtpDelivery, RequiredTlsRefusesAServerWithoutStartTls) {
    const auto server = startServer({"--user", "maria", "--password", "s3gredo"});
    // SmtpTls 3 requires STARTTLS. The plain peer does not offer it, so the dialogue must stop
    // before AUTH and before DATA.
    job_.Options.SmtpTls = 3;
    job_.Options.SmtpUser = "maria";
    job_.Options.SmtpPassword = "s3gredo";
    job_.Options.MailRecipients = "ana@lab.test";
    EXPECT_FALSE(deliver());
    EXPECT_NE(failures_.find("[SMTP] The server offers no STARTTLS: nothing is sent without encryption."),
              std::string::npos)
        << failures_;
    EXPECT_EQ(failures_.find("\r\nAUTH LOGIN\r\n"), std::string::npos) << "no login sent: " << failures_;
    EXPECT_TRUE(receivedMails(mails_).empty());
}

// A server that accepts and never starts the TLS handshake.
TEST_F(SmtpDelivery, ASilentTlsHandshakeEndsWithATimeOut) {
    const auto peer = startSlowPeer({"silent"});
    // SmtpTls 2 starts TLS as soon as the connection opens. The silent peer never answers the
    // handshake, so the 400 ms socket time-out must end it.
    job_.Options.SmtpTls = 2;
    job_.Options.MailRecipients = "ana@lab.test";
    setenv("DADEVI_SOCKET_TIMEOUT_MS", "400", 1);
    EXPECT_EQ(deliverWithin(*peer), false);
    EXPECT_LT(took_, std::chrono::seconds(3));
    EXPECT_NE(failures_.find("[SMTP] TLS handshake error: \"Socket timeout.\""), std::string::npos)
        << failures_;
}

// Beyond the plain dialogue: STARTTLS when the server offers it, or TLS from the first byte,
// with a certificate made for the test (and trusted through SSL_CERT_FILE).
TEST_F(SmtpDelivery, TlsByStartTlsOrFromTheFirstByte) {
    const std::string cert = folder_.Path() + "/peer.crt", key = folder_.Path() + "/peer.key";
    ASSERT_EQ(
        RunChild({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                  cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"})
            .ExitCode,
        0);
    job_.Options.MailRecipients = "ana@lab.test";
    {
        const auto server = startServer({"--starttls", cert, key});
        // SmtpTls is still at its default here, and the STARTTLS peer answers 530 to plain
        // commands.
        EXPECT_FALSE(deliver()) << "the plain dialogue: the server wants STARTTLS first";
        EXPECT_NE(failures_.find("530 "), std::string::npos) << failures_;
        job_.Options.SmtpTls = 1;
        EXPECT_FALSE(deliver()) << "a certificate nobody vouches for";
        EXPECT_NE(failures_.find("TLS handshake error: \"self-signed certificate\""), std::string::npos)
            << failures_;
        // The peer's own certificate becomes the trusted set, so the same STARTTLS delivery now
        // succeeds.
        setenv("SSL_CERT_FILE", cert.c_str(), 1);
        EXPECT_TRUE(deliver()) << failures_;
        EXPECT_EQ(receivedMails(mails_).size(), 1u);
        // Removed so that the TLS-from-start peer, saving into the same folder, writes a new
        // message-1. The count below is then that delivery's alone.
        fs::remove(mails_ + "/message-1.eml");
    }
    {
        const auto server = startServer({"--tls", cert, key});
        job_.Options.SmtpTls = 2;
        EXPECT_TRUE(deliver()) << failures_;
    }
    // Cleared so that later tests in this process verify certificates against the system's set.
    unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(receivedMails(mails_).size(), 1u);
}

TEST(SmtpMessage, TwoHundredBytesAreFourLinesOfBase64) {
    TMailMessage message;
    // 200 bytes give Base64 of 4·⌈200/3⌉ = 268 characters, which is three 80-character lines plus
    // 28. The upper-case .PNG still maps to image/png.
    message.Attachments.push_back({"Screenshot.PNG", std::string(200, '\x7f')});
    const std::string text = ComposeMailMessage(message);
    EXPECT_NE(text.find("Content-Type: image/png;\r\n        name=\"Screenshot.PNG\""), std::string::npos);
    const std::vector<std::string> lines = attachmentLines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 80u);
    EXPECT_EQ(lines[1].size(), 80u);
    EXPECT_EQ(lines[2].size(), 80u);
    EXPECT_EQ(lines[3].size(), 28u);
    EXPECT_EQ(Base64Decoded(lines[0] + lines[1] + lines[2] + lines[3]), std::string(200, '\x7f'));
}

TEST(SmtpMessage, SenderLineAndEnvelope) {
    // A bare address gets the name in quotes before it. An address that already has a display form
    // is kept as given, and the name is ignored.
    EXPECT_EQ(MailSenderLine("ana@lab.test", "Ana Lima"), "\"Ana Lima\" <ana@lab.test>");
    EXPECT_EQ(MailSenderLine("Suporte <s@lab.test>", "Ana Lima"), "Suporte <s@lab.test>");
    // The envelope takes the address between the angle brackets, or the whole text if there are
    // none.
    EXPECT_EQ(EnvelopeAddress("\"Ana Lima\" <ana@lab.test>"), "ana@lab.test");
    EXPECT_EQ(EnvelopeAddress("ana@lab.test"), "ana@lab.test");
}

TEST(SmtpReply, CodesOfSingleAndMultiLineReplies) {
    struct Case {
        const char* Reply;
        int Code;
        bool Complete;
    };
    // A line whose fourth character is "-" continues the reply, so the reply is complete only
    // after a final line ends in CRLF. "421 closing" yields its code but is incomplete. Text with
    // no number is complete with code -1, and empty text is neither.
    for (const Case& c :
         {Case{"220 ready\r\n", 220, true}, Case{"250-peer.test\r\n250-AUTH LOGIN\r\n", -1, false},
          Case{"250-peer.test\r\n250-AUTH LOGIN\r\n250 HELP\r\n", 250, true}, Case{"354\r\n", 354, true},
          Case{"421 closing", 421, false}, Case{"hello there\r\n", -1, true}, Case{"", -1, false}})
        EXPECT_EQ(std::make_pair(SmtpReplyCode(c.Reply), SmtpReplyComplete(c.Reply)),
                  std::make_pair(c.Code, c.Complete))
            << c.Reply;
}

// The mail exchanger of a domain, asked of a real DNS server (dnsmasq) on a loopback port.
class MailExchanger : public SmtpDelivery {
protected:
    void SetUp() override {
        SmtpDelivery::SetUp();
        // The DNS peer listens on a free UDP loopback port, and DADEVI_DNS_PORT sends queries
        // there.
        dnsPort_ = FreeLoopbackPort(SOCK_DGRAM);
        const std::string resolvConf = folder_.Path() + "/resolv.conf";
        std::ofstream(resolvConf) << "# the test's name server\nnameserver 0.0.0.0\nnameserver 127.0.0.1\n";
        setenv("DADEVI_RESOLV_CONF", resolvConf.c_str(), 1);
        setenv("DADEVI_DNS_PORT", std::to_string(dnsPort_).c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DADEVI_RESOLV_CONF");
        unsetenv("DADEVI_DNS_PORT");
        SmtpDelivery::TearDown();
    }
    std::unique_ptr<TPeerProcess> startDns() {
        // MX records: lab.test points to localhost with preference 10, where the SMTP peer
        // listens, and other.test points to mx.other.test with preference 5.
        auto dns = std::make_unique<TPeerProcess>(
            std::vector<std::string>{"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                                     "--no-resolv", "--no-hosts", "--bind-interfaces",
                                     "--listen-address=127.0.0.1", "--port=" + std::to_string(dnsPort_),
                                     "--pid-file=", "--mx-host=lab.test,localhost,10",
                                     "--mx-host=other.test,mx.other.test,5"},
            false);
        // Up once it answers.
        for (int i = 0; i < 100; ++i) {
            try {
                LookUpMailExchanger("other.test", std::chrono::milliseconds(150));
                break;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return dns;
    }
    int dnsPort_ = 0;
};

TEST_F(MailExchanger, TheDnsServerNamesTheExchangerAndTheMailGoesThere) {
    const auto dns = startDns();
    EXPECT_EQ(SystemNameServers(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(LookUpMailExchanger("other.test", std::chrono::milliseconds(3000)), "mx.other.test");
    const auto server = startServer();
    // In MailMode 3 the host comes from the recipient domain's MX record. SmtpHost and SmtpUser
    // are ignored, as the empty login shows.
    job_.Options.MailMode = 3;
    job_.Options.SmtpHost = "ignored.invalid";
    job_.Options.SmtpUser = "not used with exchangers";
    job_.Options.MailRecipients = "ana@lab.test";
    ASSERT_TRUE(deliver()) << failures_;
    ASSERT_EQ(receivedMails(mails_).size(), 1u);
    EXPECT_EQ(receivedMails(mails_)[0].Envelope, "from=dadevilog@example.com\nto=ana@lab.test\nlogin=\n");
    // The first status shows the MX lookup happens before any connection.
    EXPECT_EQ(statuses_.front(), "Message 1/1: Resolving DNS...");
}

TEST_F(MailExchanger, NoServerAnsweringGivesAClearError) {
    // No DNS peer is started, so queries to the port go unanswered. The 300 ms socket time-out
    // bounds each wait.
    setenv("DADEVI_SOCKET_TIMEOUT_MS", "300", 1);
    job_.Options.MailMode = 3;
    job_.Options.MailRecipients = "ana@lab.test";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(deliver());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(failures_.find("[SMTP] Cannot resolve the \"lab.test\" MX record."), std::string::npos)
        << failures_;
}

} // namespace

namespace {

// MailMode 1: no mail-client library here; the desktop's mailto handler is started. A
// stand-in for it on the PATH writes down what it was given.
class MailClientDelivery : public DeliveryJobTest {
protected:
    void SetUp() override {
        DeliveryJobTest::SetUp();
        // The original PATH is kept so TearDown can restore it after tests point PATH at the
        // handlers folder.
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        handlers_ = folder_.Path() + "/handlers";
        fs::create_directories(handlers_);
        job_.Options.MailMode = 1;
        job_.Options.MailRecipients = "ana@lab.test";
        // The colon and the space here must be percent-encoded in the mailto URL.
        job_.Options.MailSubject = "Erro: Tabelas";
        job_.Options.MailMessage = "Ol\xc3\xa1";
        job_.ReportText = job_.TextToSend = "report\r\n";
    }
    void TearDown() override { setenv("PATH", path_.c_str(), 1); }
    std::string path_, handlers_;
};

TEST_F(MailClientDelivery, TheMailtoHandlerGetsTheEncodedSubjectAndBody) {
    const std::string arguments = folder_.Path() + "/arguments";
    std::ofstream(handlers_ + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << arguments << "'\n";
    fs::permissions(handlers_ + "/xdg-open", fs::perms::owner_all);
    setenv("PATH", (handlers_ + ":" + path_).c_str(), 1);
    // Delivery succeeds through the handler even though the library failure is recorded.
    EXPECT_TRUE(deliver());
    EXPECT_NE(failures_.find("Code: eeEmailMAPIError"), std::string::npos) << "the library is missing";
    // The subject's colon becomes %3A and its space %20. The message's UTF-8 bytes stay raw, the
    // three CRLFs before the report become %0D%0A each, and the report follows.
    EXPECT_EQ(ReadWholeFile(arguments),
              "mailto:ana@lab.test?Subject=Erro%3A%20Tabelas&Body=Ol\xc3\xa1%0D%0A%0D%0A%0D%0Areport%0D%0A");
}

TEST_F(MailClientDelivery, AMissingHandlerIsRecorded) {
    // PATH now holds only the empty handlers folder, so starting the handler fails and its system
    // error text is recorded.
    setenv("PATH", handlers_.c_str(), 1);
    EXPECT_FALSE(deliver());
    EXPECT_NE(
        failures_.find("Code: eeEmailShellError - Address: 0000000000000000 - Message: \"No such file or "
                       "directory\""),
        std::string::npos)
        << failures_;
}

} // namespace
