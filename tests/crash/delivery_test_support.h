#pragma once

// What the delivery tests share: a job as a report run would hand it over, with a report
// file in a folder of the test's own, and a progress window that remembers what it showed.

#include "crash/delivery/report_archive.h"
#include "crash/delivery/report_delivery.h"
#include "temporary_folder.h"

#include <QByteArray>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class TRecordingProgress : public TDeliveryProgress {
public:
    explicit TRecordingProgress(std::vector<std::string>& statuses) : Statuses_(statuses) {}
    bool Show() override {
        if (!Open_) ++Shown;
        return Open_ = true;
    }
    void SetStatus(const std::string& text) override { Statuses_.push_back(text); }
    void SetPosition(int percent) override { LastPosition = percent; }
    // The user cancels at CancelAt.
    bool Cancelled() const override { return Open_ && std::chrono::steady_clock::now() >= CancelAt; }
    void Close() override { Open_ = false; }
    bool IsOpen() const override { return Open_; }
    int LastPosition = -1;
    int Shown = 0; // times the window opened
    std::chrono::steady_clock::time_point CancelAt = std::chrono::steady_clock::time_point::max();

private:
    std::vector<std::string>& Statuses_;
    bool Open_ = false;
};

inline std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::string Base64Decoded(const std::string& text) {
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(text));
    return bytes.toStdString();
}

class DeliveryJobTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        const std::string temporary = folder_.Path() + "/tmp/";
        std::filesystem::create_directories(temporary);
        job_.LogFileName = folder_.Path() + "/tabelas.dlf";
        job_.Files = {temporary + "tabelas.dlf", temporary + "Screenshot.png",
                      temporary + "LastHTMLPage.html", temporary + "tabelas.xml",
                      temporary + "BugReport.zip"};
        job_.ReportText = job_.TextToSend = "DadeviLog 6.0.6\r\nthe report of the test\r\n";
        job_.Settings.SendFlags = 0;
        job_.Sender = "dadevilog@example.com";
        job_.ExceptionClass = "EAccessViolation";
        job_.ExceptionMessage = "Access violation";
        job_.ReportId = "1A2B";
        job_.ComputerName = "LAB";
        job_.RunInRaisingThread = [](const std::function<void()>& handler) { handler(); };
        job_.Record.CurrentModuleOptions = &job_.Options;
        job_.Progress = std::make_unique<TRecordingProgress>(statuses_);
    }

    // Delivers the job; the failure lines it wrote on standard error go to failures_.
    bool deliver() {
        testing::internal::CaptureStderr();
        const bool delivered = DeliverJob(job_);
        failures_ = testing::internal::GetCapturedStderr();
        return delivered;
    }

    // Delivers with the time it took. A delivery still going after limit counts as hanging
    // (nullopt): the peer is stopped, which ends the connection and with it the delivery.
    template <typename TPeer>
    std::optional<bool> deliverWithin(TPeer& peer, std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto start = std::chrono::steady_clock::now();
        std::future<bool> delivery = std::async(std::launch::async, [this] { return deliver(); });
        const bool ended = delivery.wait_for(limit) == std::future_status::ready;
        if (!ended) peer.Stop();
        const bool delivered = delivery.get();
        took_ =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (!ended) return std::nullopt;
        return delivered;
    }

    TRecordingProgress& progress() { return static_cast<TRecordingProgress&>(*job_.Progress); }

    TTemporaryFolder folder_;
    TDeliveryJob job_;
    std::vector<std::string> statuses_;
    std::string failures_;
    std::chrono::milliseconds took_{0};
};
