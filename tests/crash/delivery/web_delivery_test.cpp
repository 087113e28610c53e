// Web delivery to real servers on loopback, started by the test: HTTP and HTTPS (Python's
// http.server, with a certificate the test makes), an HTTP proxy (tinyproxy) and FTP
// (pyftpdlib).
#include "crash/delivery/web_upload.h"
#include "delivery_test_support.h"
#include "peer_process.h"
#include "zip_reader.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The request as the server wrote it: request line, headers, body.
struct TRequest {
    std::string Line;
    std::map<std::string, std::string> Headers;
    std::string Body;
};

TRequest parseRequest(const std::string& text) {
    TRequest request;
    const std::size_t lineEnd = text.find("\r\n");
    request.Line = text.substr(0, lineEnd);
    const std::size_t headersEnd =
        text.find("\n\n", lineEnd) != std::string::npos && text.find("\r\n\r\n", lineEnd) == std::string::npos
            ? text.find("\n\n", lineEnd)
            : text.find("\r\n\r\n", lineEnd);
    std::istringstream headers(text.substr(lineEnd + 2, headersEnd - lineEnd - 2));
    std::string header;
    while (std::getline(headers, header)) {
        if (!header.empty() && header.back() == '\r') header.pop_back();
        const std::size_t colon = header.find(": ");
        if (colon != std::string::npos) request.Headers[header.substr(0, colon)] = header.substr(colon + 2);
    }
    request.Body = text.substr(text.find("\n\n", headersEnd) == headersEnd ? headersEnd + 2 : headersEnd + 4);
    return request;
}

std::vector<TRequest> receivedRequests(const std::string& folder) {
    std::vector<TRequest> requests;
    for (int i = 1; fs::exists(folder + "/request-" + std::to_string(i) + ".txt"); ++i)
        requests.push_back(parseRequest(ReadWholeFile(folder + "/request-" + std::to_string(i) + ".txt")));
    return requests;
}

class WebDelivery : public DeliveryJobTest {
protected:
    void SetUp() override {
        DeliveryJobTest::SetUp();
        received_ = folder_.Path() + "/received";
        fs::create_directories(received_);
        job_.Options.WebMode = 1;
    }
    void TearDown() override {
        DadeviGlobalHandlers.CustomWebFieldsRequest = nullptr;
        unsetenv("SSL_CERT_FILE");
        unsetenv("DADEVI_SOCKET_TIMEOUT_MS");
        unsetenv("DADEVI_DELIVERY_TIME_LIMIT_MS");
    }

    std::unique_ptr<TPeerProcess> startHttp(std::vector<std::string> extra = {}) {
        std::vector<std::string> command = {"/usr/bin/python3", QUELVORA_PEERS "/http-peer.py", received_};
        command.insert(command.end(), extra.begin(), extra.end());
        auto server = std::make_unique<TPeerProcess>(command);
        EXPECT_GT(server->Port(), 0) << "the HTTP peer did not start";
        return server;
    }
    // A certificate for 127.0.0.1 made for this test.
    std::pair<std::string, std::string> makeCertificate() {
        const std::string cert = folder_.Path() + "/peer.crt", key = folder_.Path() + "/peer.key";
        const ChildResult made =
            RunChild({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                      "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        EXPECT_EQ(made.ExitCode, 0);
        return {cert, key};
    }
    std::unique_ptr<TPeerProcess> startProxy(const std::string& user = "", const std::string& password = "") {
        const int port = FreeLoopbackPort();
        const std::string config = folder_.Path() + "/tinyproxy.conf";
        std::ofstream(config)
            << "Port " << port
            << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\nLogLevel Error\n"
            << (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n");
        auto proxy = std::make_unique<TPeerProcess>(
            std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config}, false);
        for (int i = 0; i < 200 && !LoopbackPortAccepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        job_.Options.ProxyHost = "127.0.0.1";
        job_.Options.ProxyPort = port;
        return proxy;
    }

    std::string received_;
};

// The parts of a multipart body: the headers of each part and its content.
std::vector<std::pair<std::string, std::string>> partsOf(const std::string& body,
                                                         const std::string& boundary) {
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string separator = "--" + boundary;
    std::size_t at = body.find(separator);
    while (at != std::string::npos && body.compare(at + separator.size(), 2, "--") != 0) {
        const std::size_t headers = at + separator.size() + 2;
        const std::size_t content = body.find("\r\n\r\n", headers);
        const std::size_t next = body.find("\r\n" + separator, content);
        if (content == std::string::npos || next == std::string::npos) break;
        parts.emplace_back(body.substr(headers, content - headers),
                           body.substr(content + 4, next - content - 4));
        at = next + 2;
    }
    return parts;
}

TEST_F(WebDelivery, HttpPostsTheFieldsAndTheArchiveAsAMultipartForm) {
    const auto server = startHttp();
    job_.Options.WebUrl = "http://someone:old@127.0.0.1:1/reports/upload";
    job_.Options.WebPort = server->Port();
    job_.Options.WebUser = "maria";
    job_.Options.WebPassword = "s3gredo";
    DadeviGlobalHandlers.CustomWebFieldsRequest = [](TDadeviExceptionRecord&,
                                                     std::vector<std::string>& fields) {
        fields.push_back("Programa=Tabelas");
        fields.push_back("Versao=1.0=final");
    };
    ASSERT_TRUE(deliver()) << failures_;
    const std::vector<TRequest> requests = receivedRequests(received_);
    ASSERT_EQ(requests.size(), 1u);
    const TRequest& request = requests[0];
    EXPECT_EQ(request.Line, "POST /reports/upload HTTP/1.1");
    EXPECT_EQ(request.Headers.at("User-Agent"), "DadeviLog");
    EXPECT_EQ(request.Headers.at("Authorization"), "Basic bWFyaWE6czNncmVkbw=="); // maria:s3gredo
    std::smatch boundary;
    const std::string type = request.Headers.at("Content-Type");
    ASSERT_TRUE(
        std::regex_match(type, boundary, std::regex("multipart/form-data; boundary=(-{27}[0-9A-F]{12})")))
        << type;
    EXPECT_TRUE(request.Body.ends_with("\r\n--" + boundary[1].str() + "--\r\n"));
    const auto parts = partsOf(request.Body, boundary[1]);
    ASSERT_EQ(parts.size(), 3u) << request.Body;
    EXPECT_EQ(parts[0], std::make_pair(std::string("Content-Disposition: form-data; name=\"Programa\";"),
                                       std::string("Tabelas")));
    EXPECT_EQ(parts[1], std::make_pair(std::string("Content-Disposition: form-data; name=\"Versao\";"),
                                       std::string("1.0=final")));
    EXPECT_EQ(parts[2].first,
              "Content-Disposition: form-data; name=\"dl_upload_file_0\"; filename=\"BugReport.zip\";"
              "\r\nContent-Type: application/octet-stream");
    const std::string archive = folder_.Path() + "/received.zip";
    std::ofstream(archive, std::ios::binary) << parts[2].second;
    const std::optional<ZipEntries> entries = ReadZip(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).second, job_.ReportText + "\r\n\r\n\r\n");
}

TEST_F(WebDelivery, AnAnswerOtherThan200IsRecordedWithItsCodeAndText) {
    const auto server = startHttp();
    struct Case {
        const char* Path;
        const char* Message;
    };
    for (const Case& c : {Case{"/reports/missing", "[HTTP] HTTP error code: 404 (Not Found)"},
                          Case{"/reports/moved", "[HTTP] HTTP error code: 302 (Found)"}}) {
        job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(server->Port()) + c.Path;
        EXPECT_FALSE(deliver()) << c.Path;
        EXPECT_NE(
            failures_.find("[WARNING] - Code: eeWebHTTPError - Address: 0000000000000000 - Message: \"" +
                           std::string(c.Message) + "\""),
            std::string::npos)
            << failures_;
    }
    EXPECT_EQ(receivedRequests(received_).size(), 2u) << "the redirection was not followed";
}

TEST_F(WebDelivery, HttpsTrustsOnlyAKnownCertificate) {
    const auto [cert, key] = makeCertificate();
    const auto server = startHttp({"--cert", cert, "--key", key});
    job_.Options.WebMode = 2;
    job_.Options.WebUrl = "127.0.0.1:" + std::to_string(server->Port()) + "/upload";
    EXPECT_FALSE(deliver()) << "a certificate nobody vouches for";
    EXPECT_NE(failures_.find("Code: eeWebHTTPSError"), std::string::npos) << failures_;
    EXPECT_NE(failures_.find("[HTTPS] HTTPS error code: 60 ("), std::string::npos) << failures_;
    setenv("SSL_CERT_FILE", cert.c_str(), 1);
    ASSERT_TRUE(deliver()) << failures_;
    ASSERT_EQ(receivedRequests(received_).size(), 1u);
    EXPECT_EQ(receivedRequests(received_)[0].Line, "POST /upload HTTP/1.1");
}

TEST_F(WebDelivery, TheUploadGoesThroughTheProxyWithItsLogin) {
    const auto server = startHttp();
    const auto proxy = startProxy("proxyuser", "proxypass");
    job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(server->Port()) + "/upload";
    EXPECT_FALSE(deliver()) << "the proxy asks for its login";
    EXPECT_NE(failures_.find("Code: eeWebHTTPError"), std::string::npos) << failures_;
    EXPECT_TRUE(receivedRequests(received_).empty());
    job_.Options.ProxyUser = "proxyuser";
    job_.Options.ProxyPassword = "proxypass";
    ASSERT_TRUE(deliver()) << failures_;
    const std::vector<TRequest> requests = receivedRequests(received_);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].Headers.contains("Via")) << "the request passed the proxy";
    EXPECT_NE(requests[0].Headers.at("Via").find("tinyproxy"), std::string::npos);
}

TEST_F(WebDelivery, ASilentServerEndsTheUploadWithinItsTimeOut) {
    const TSilentListener listener;
    job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/upload";
    setenv("DADEVI_SOCKET_TIMEOUT_MS", "500", 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(deliver());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(failures_.find("[HTTP] HTTP error code: 28 (Timeout was reached)"), std::string::npos)
        << failures_;
}

TEST_F(WebDelivery, FtpWritesTheArchiveIntoTheUrlsFolder) {
    const std::string home = folder_.Path() + "/ftp";
    fs::create_directories(home + "/reports");
    const auto server = std::make_unique<TPeerProcess>(std::vector<std::string>{
        "/usr/bin/python3", QUELVORA_PEERS "/ftp-peer.py", home, "maria", "s3gredo"});
    ASSERT_GT(server->Port(), 0);
    job_.Options.WebMode = 3;
    job_.Options.WebUrl = "ftp://127.0.0.1:" + std::to_string(server->Port()) + "/reports/";
    job_.Options.WebUser = "maria";
    job_.Options.WebPassword = "wrong";
    job_.Settings.SendFlags = 1u << sfComputerInAttachmentNames;
    EXPECT_FALSE(deliver());
    EXPECT_NE(failures_.find("Code: eeWebFTPError"), std::string::npos) << failures_;
    EXPECT_NE(failures_.find("[FTP] FTP error code: 530 (530 Authentication failed.)"), std::string::npos)
        << failures_;
    job_.Options.WebPassword = "s3gredo";
    // Two reports into one folder: neither replaces the other.
    for (const char* report : {"the first report\r\n", "the second report\r\n"}) {
        job_.ReportText = job_.TextToSend = report;
        ASSERT_TRUE(deliver()) << failures_;
    }
    std::vector<std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(home + "/reports")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("BugReport__LAB-") && name.ends_with(".zip")) << name;
        const std::optional<ZipEntries> entries = ReadZip(entry.path().string());
        ASSERT_TRUE(entries) << name;
        EXPECT_EQ(entries->at(0).first, "tabelas__LAB.dlf");
        contents.push_back(entries->at(0).second.substr(0, 17));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"the first report\r", "the second report"}));
}

// The scheme written in the URL decides: HTTPS for an "https://" URL even with WebMode 1, so
// the login never goes in clear; the login written in the URL is decoded. Like an e-mail,
// the upload shows the progress window.
TEST_F(WebDelivery, TheUrlsSchemeDecidesAndItsLoginIsDecoded) {
    const auto [cert, key] = makeCertificate();
    const auto server = startHttp({"--cert", cert, "--key", key});
    setenv("SSL_CERT_FILE", cert.c_str(), 1);
    job_.Options.WebMode = 1;
    job_.Options.WebUrl = "https://maria:p%40ss@127.0.0.1:" + std::to_string(server->Port()) + "/upload";
    ASSERT_TRUE(deliver()) << failures_;
    const std::vector<TRequest> requests = receivedRequests(received_);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Headers.at("Authorization"), "Basic bWFyaWE6cEBzcw=="); // maria:p@ss
    EXPECT_EQ(progress().Shown, 1) << "the progress window of the upload";
}

TEST_F(WebDelivery, ATricklingServerEndsTheUploadByItsDeadline) {
    const auto peer = std::make_unique<TPeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", QUELVORA_PEERS "/slow-peer.py", "trickle", "--every",
                                 "0.1", "--text", "HTTP/1.1 200 OK\\r\\nX-Trickle: "});
    ASSERT_GT(peer->Port(), 0);
    job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(peer->Port()) + "/upload";
    setenv("DADEVI_DELIVERY_TIME_LIMIT_MS", "1500", 1);
    EXPECT_EQ(deliverWithin(*peer), false);
    EXPECT_LT(took_, std::chrono::seconds(4));
    EXPECT_NE(failures_.find("[HTTP] HTTP error code: 28 (Timeout was reached)"), std::string::npos)
        << failures_;
}

// With the report in the e-mail's body, that archive lacks the log copy; the web's, built
// afterwards, has it. A failing e-mail does not stop the upload.
TEST_F(WebDelivery, TheWebArchiveHasTheLogCopyTheMailArchiveLeftOut) {
    const auto server = startHttp();
    job_.Options.WebUrl = "http://127.0.0.1:" + std::to_string(server->Port()) + "/upload";
    job_.Options.MailMode = 2;
    job_.Options.SmtpHost = "127.0.0.1";
    job_.Options.SmtpPort = FreeLoopbackPort(); // nobody listens
    job_.Options.MailRecipients = "ana@lab.test";
    job_.Options.ReportInBody = true;
    job_.Settings.SendFlags = 1u << sfSendXmlCopy;
    std::vector<int> actions;
    DadeviGlobalHandlers.ExceptionActionNotify = [&](TDadeviExceptionRecord&, TDadeviActionCode code, bool&) {
        actions.push_back(code);
    };
    EXPECT_FALSE(deliver()) << "the e-mail failed";
    DadeviGlobalHandlers.ExceptionActionNotify = nullptr;
    EXPECT_EQ(actions, (std::vector<int>{atSendingEmail, atSentEmail, atSendingWeb, atSentWeb}));
    EXPECT_NE(failures_.find("[SMTP] Connection error: \"Connection refused\""), std::string::npos)
        << failures_;
    const std::vector<TRequest> requests = receivedRequests(received_);
    ASSERT_EQ(requests.size(), 1u);
    const std::size_t zip = requests[0].Body.find("PK\x03\x04");
    ASSERT_NE(zip, std::string::npos);
    const std::string archive = folder_.Path() + "/received.zip";
    std::ofstream(archive, std::ios::binary) << requests[0].Body.substr(zip);
    const std::optional<ZipEntries> entries = ReadZip(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ(entries->at(0).first, "tabelas.dlf");
    EXPECT_EQ(entries->at(1).first, "tabelas.xml");
}

} // namespace
