/*
 * Formats and records failures of the reporter's own actions. Each failure becomes one warning
 * line on standard error that names the code, the address and the message. Delivery failures are
 * also passed to DeliveryFailureBox when it is set. The remaining functions only build message
 * texts.
 */
#include "crash/dispatch/failure_codes.h"

#include <cinttypes>
#include <cstdio>

std::function<void(std::string_view message)> DeliveryFailureBox;

const char* ErrorCodeName(TDadeviLogErrorCode code) {
    static const char* const names[] = {"eeShowError",       "eeLogError",       "eeEmailMAPIError",
                                        "eeEmailShellError", "eeEmailSMTPError", "eeWebHTTPError",
                                        "eeWebHTTPSError",   "eeWebFTPError",    "eeWebTrakerError"};
    // The array is indexed by enumerator value, so it must keep the enum's order, and a new code
    // needs a name here as well.
    return names[code];
}

std::string FailureLine(TDadeviLogErrorCode code, std::uintptr_t exceptionAddress, std::string_view message) {
    char address[17];
    // The address is written as sixteen zero-padded uppercase hex digits: 0x1A gives
    // 000000000000001A. The buffer holds those sixteen digits plus the terminator.
    std::snprintf(address, sizeof address, "%016" PRIXPTR, exceptionAddress);
    return "[WARNING] - Code: " + std::string(ErrorCodeName(code)) + " - Address: " + address +
           " - Message: \"" + std::string(message) + "\"";
}

void RecordFailure(TDadeviLogErrorCode code, std::uintptr_t exceptionAddress, std::string_view message) {
    const std::string line = FailureLine(code, exceptionAddress, message);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // This range covers the last five codes, from SMTP through the tracker.
    if (code >= eeEmailSMTPError && code <= eeWebTrakerError && DeliveryFailureBox)
        DeliveryFailureBox(message);
}

std::string FailedActionMessage(std::string_view actionName, std::string_view exceptionMessage) {
    return "[" + std::string(actionName) + "] " + std::string(exceptionMessage);
}

std::string GeneralFailureMessage(std::string_view actionName) {
    return "General '" + std::string(actionName) + "' error.";
}

std::string CriticalErrorMessage(std::string_view routine, std::string_view message) {
    // An empty message is replaced by a general text.
    return "Critical error at: \"" + std::string(routine) + "\"\r\nError: \"" +
           std::string(message.empty() ? "General internal error." : message) + "\".";
}
