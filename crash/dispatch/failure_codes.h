#pragma once

// Failures of the reporter's own actions: recorded as codes, never passed to the program.
//   crash/dispatch/failure_codes.h: TDadeviLogErrorCode, RecordFailure, FailedActionMessage,
//   GeneralFailureMessage, CriticalErrorMessage.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum TDadeviLogErrorCode {
    eeShowError,
    eeLogError,
    eeEmailMAPIError,
    eeEmailShellError,
    eeEmailSMTPError,
    eeWebHTTPError,
    eeWebHTTPSError,
    eeWebFTPError,
    eeWebTrakerError,
};

const char* ErrorCodeName(TDadeviLogErrorCode code);

// The line written to the diagnostic output (standard error) for a failure.
std::string FailureLine(TDadeviLogErrorCode code, std::uintptr_t exceptionAddress, std::string_view message);

// Records a failure: the line on standard error and, for the delivery codes while the
// delivery progress window is open, a message box captioned "Error.".
void RecordFailure(TDadeviLogErrorCode code, std::uintptr_t exceptionAddress, std::string_view message);

// Set by the delivery progress window while it is open: shows a delivery failure to the user.
extern std::function<void(std::string_view message)> DeliveryFailureBox;

// "[Log] the exception's message"
std::string FailedActionMessage(std::string_view actionName, std::string_view exceptionMessage);
// "General 'Log' error."
std::string GeneralFailureMessage(std::string_view actionName);
// The text of a failed start-up step of the reporter.
std::string CriticalErrorMessage(std::string_view routine, std::string_view message);

// The names of the actions in failure messages.
inline constexpr const char* kActionNames[] = {"Console", "GUI", "Log", "SMTP", "HTTP", "HTTPS", "FTP"};
