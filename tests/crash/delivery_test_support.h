#pragma once

// What the delivery tests share: a job as a report run would hand it over, with a report
// file in a folder of the test's own, and a progress window that remembers what it showed.

#include "crash/delivery/report_archive.h"
#include "crash/delivery/report_delivery.h"
#include "temporary_folder.h"

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class TRecordingProgress : public TDeliveryProgress {
public:
    explicit TRecordingProgress(std::vector<std::string>& statuses) : Statuses_(statuses) {}
    bool Show() override { return Open_ = true; }
    void SetStatus(const std::string& text) override { Statuses_.push_back(text); }
    void SetPosition(int percent) override { LastPosition = percent; }
    bool Cancelled() const override { return false; }
    void Close() override { Open_ = false; }
    bool IsOpen() const override { return Open_; }
    int LastPosition = -1;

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

    TTemporaryFolder folder_;
    TDeliveryJob job_;
    std::vector<std::string> statuses_;
    std::string failures_;
};
