// Failures of the reporter's own actions and their texts.

#include "crash/dispatch/failure_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureCodes, WarningLineNamesCodeAddressAndMessage) {
    // The address is printed as sixteen zero-padded upper-case hex digits, so 0x4A1B2C becomes
    // 00000000004A1B2C and 0 becomes sixteen zeros, while the message is quoted exactly as given.
    EXPECT_EQ(FailureLine(eeLogError, 0x4A1B2C, "[Log] disk full"),
              "[WARNING] - Code: eeLogError - Address: 00000000004A1B2C - Message: \"[Log] disk full\"");
    EXPECT_EQ(FailureLine(eeWebTrakerError, 0, "x"),
              "[WARNING] - Code: eeWebTrakerError - Address: 0000000000000000 - Message: \"x\"");
}

TEST(FailureCodes, DeliveryFailuresShowABoxWhileTheProgressWindowIsOpen) {
    std::vector<std::string> shown;
    // The hook collects each box message instead of opening a window. It is set back to null after
    // the calls so that later tests show no box.
    DeliveryFailureBox = [&shown](std::string_view message) { shown.emplace_back(message); };
    testing::internal::CaptureStderr();
    RecordFailure(eeLogError, 1, "log");
    RecordFailure(eeEmailSMTPError, 1, "smtp");
    RecordFailure(eeWebTrakerError, 1, "tracker");
    RecordFailure(eeEmailShellError, 1, "shell");
    const std::string written = testing::internal::GetCapturedStderr();
    DeliveryFailureBox = nullptr;
    // Only the SMTP and tracker failures reach the box. The log and shell failures do not, yet the
    // shell failure is still written to standard error as a warning line.
    EXPECT_EQ(shown, (std::vector<std::string>{"smtp", "tracker"}));
    EXPECT_NE(written.find("Code: eeEmailShellError"), std::string::npos);
}

TEST(FailureCodes, MessageTexts) {
    EXPECT_EQ(FailedActionMessage(kActionNames[2], "no room"), "[Log] no room");
    EXPECT_EQ(GeneralFailureMessage("SMTP"), "General 'SMTP' error.");
    // An empty error text is replaced by the general internal error text, and the two parts are
    // joined with CR LF.
    EXPECT_EQ(CriticalErrorMessage("Options", ""),
              "Critical error at: \"Options\"\r\nError: \"General internal error.\".");
}

} // namespace
