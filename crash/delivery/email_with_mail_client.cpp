// There is no mail-client library on this system: the method records that and goes straight
// to the mail client's command line, the desktop's handler of "mailto:" addresses.
#include "crash/delivery/email_with_mail_client.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp so that the handler inherits this process's environment.
extern char** environ;

namespace {

// Found through PATH, because posix_spawnp searches for the program by name.
constexpr const char* kMailtoHandler = "xdg-open";

class TMailClientDelivery : public TDeliveryMethod {
public:
    TDadeviActionCode Before() const override { return atSendingEmail; }
    TDadeviActionCode After() const override { return atSentEmail; }
    // No progress window is shown, because the mail client does the sending.
    bool ShowsProgress() const override { return false; }

    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        // This MAPI failure is recorded on every send before the command-line fallback runs.
        RecordFailure(eeEmailMAPIError, job.ExceptionAddress, "Cannot open the MAPI dll.");
        // The body is the configured message, three line breaks, and then the report text.
        const std::string url = MailtoUrl(job.Options.MailRecipients, job.Options.MailSubject,
                                          job.Options.MailMessage + "\r\n\r\n\r\n" + job.TextToSend);
        // A failure is returned only when the handler cannot be started; its exit status is not
        // checked, so a handler that starts counts as delivered.
        if (const int error = runHandler(url); error != 0)
            return TDeliveryFailure{eeEmailShellError, std::strerror(error)};
        return std::nullopt;
    }

private:
    // Starts the handler in a process group of its own and waits for it; the error number
    // when it could not be started.
    static int runHandler(const std::string& url) {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // POSIX_SPAWN_SETPGROUP with group 0 puts the child in a new process group whose id is its
        // own pid.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::string program = kMailtoHandler, argument = url;
        char* arguments[] = {program.data(), argument.data(), nullptr};
        pid_t child = 0;
        const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) return error;
        int status = 0;
        // waitpid is retried only when a signal interrupts it; any other error ends the wait.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<TDeliveryMethod> MakeMailClientDelivery() {
    return std::make_unique<TMailClientDelivery>();
}

// Bytes of 128 and above are kept unchanged, so UTF-8 text passes through. "a b&" becomes
// "a%20b%26", and an encoded "&" can no longer end the Body parameter.
std::string MailtoEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || byte >= 128;
        if (kept) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string MailtoUrl(std::string_view recipients, std::string_view subject, std::string_view body) {
    // The recipients are inserted without encoding.
    return "mailto:" + std::string(recipients) + "?Subject=" + MailtoEncode(subject) +
           "&Body=" + MailtoEncode(body);
}
