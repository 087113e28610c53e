// E-mail through an SMTP server (MailMode 2) or straight to each recipient's mail exchanger
// (MailMode 3): one dialogue per server, for all the recipients it takes.
#include "crash/delivery/email_with_smtp.h"

#include "crash/delivery/delivery_texts.h"
#include "crash/ground/file_contents.h"
#include "crash/delivery/report_archive.h"
#include "crash/delivery/smtp_message.h"
#include "crash/net/base64.h"
#include "crash/net/mx_lookup.h"
#include "crash/net/smtp_client.h"
#include "crash/report/report_format.h"

#include <algorithm>
#include <chrono>
#include <pwd.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// Both timeouts go through SocketTimeout, and timeLeft also caps the exchanger lookup by the try's
// deadline.
constexpr milliseconds kSmtpTimeout(30000);
constexpr milliseconds kExchangerLookUpTime(30000);
// SmtpTls: today's servers ask for an encrypted conversation.
constexpr int kStartTlsWhenOffered = 1;
// The connection is encrypted before the server's greeting, through ConnectAndGreet(true).
constexpr int kTlsFromTheStart = 2;
// STARTTLS or nothing: neither the login nor the report goes out in clear.
constexpr int kStartTlsRequired = 3;

// The buffer is zero-filled and one byte is held back, so a truncated name stays terminated. A
// failed call or an empty name gives "localhost", which HELO and EHLO send.
std::string localHostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
    return host;
}

// The system's counterpart of the registered owner: the account's full name, else its name.
std::string ownerName() {
    // The GECOS field up to its first comma, so "Full Name,Office" gives "Full Name". Without one,
    // the account name is used, then getlogin, then an empty string.
    if (const passwd* account = getpwuid(geteuid()); account != nullptr) {
        std::string fullName = account->pw_gecos ? account->pw_gecos : "";
        fullName = fullName.substr(0, fullName.find(','));
        if (!fullName.empty()) return fullName;
        if (account->pw_name) return account->pw_name;
    }
    const char* user = getlogin();
    return user ? user : "";
}

// Milliseconds on the steady clock; the value is stored in message.Tick.
std::uint64_t tickCount() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The recipients one server takes in one conversation: all of them in mode 2, those of one
// domain in mode 3.
struct TServerRecipients {
    std::string Domain; // mode 3
    std::vector<std::string> Recipients;
};

std::string domainOf(const std::string& address) {
    const std::size_t at = address.rfind('@');
    std::string domain = at == std::string::npos ? address : address.substr(at + 1);
    for (char& c : domain)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return domain;
}

// Groups are kept in order of first appearance, and duplicates stay. In mode 3, a@x, b@y and c@x
// become x: a, c and y: b. Without byDomain every domain is empty, which gives a single group.
std::vector<TServerRecipients> serversOf(const std::vector<std::string>& recipients, bool byDomain) {
    std::vector<TServerRecipients> servers;
    for (const std::string& recipient : recipients) {
        const std::string domain = byDomain ? domainOf(recipient) : std::string();
        auto same = std::find_if(servers.begin(), servers.end(),
                                 [&](const TServerRecipients& server) { return server.Domain == domain; });
        if (same == servers.end()) same = servers.insert(servers.end(), {domain, {}});
        same->Recipients.push_back(recipient);
    }
    return servers;
}

// A line end inside an address would end its command and start one of the text's own.
bool validAddress(const std::string& address) {
    // Rejects bytes below 32 and DEL.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

std::string invalidAddressText(const std::string& address) {
    // CollapseControlCharacters keeps the offending characters from breaking the recorded text.
    return "Invalid e-mail address: \"" + CollapseControlCharacters(address) + "\"";
}

class TSmtpDelivery : public TDeliveryMethod {
public:
    explicit TSmtpDelivery(bool toExchanger) : ToExchanger_(toExchanger) {}
    TDadeviActionCode Before() const override { return atSendingEmail; }
    TDadeviActionCode After() const override { return atSentEmail; }

    // One conversation per server, all of them within the try's deadline. The e-mail is
    // sent when one server took it; the failures of the others are recorded.
    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        std::vector<std::string> recipients;
        std::vector<std::string> failures;
        // Splits on ';' or ','. An invalid address becomes a failure without stopping the valid
        // ones.
        for (const std::string& recipient : SplitList(job.Options.MailRecipients, ";,")) {
            if (validAddress(recipient))
                recipients.push_back(recipient);
            else
                failures.push_back("[SMTP] " + invalidAddressText(recipient));
        }
        // Returns here only for an empty list. A list where every address is invalid has no
        // servers and reaches the last failure below.
        if (recipients.empty() && failures.empty())
            return TDeliveryFailure{eeEmailSMTPError, "[SMTP] No recipient."};
        TMailMessage message = messageOf(job);
        const std::vector<TServerRecipients> servers = serversOf(recipients, ToExchanger_);
        std::size_t delivered = 0;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            const std::string prefix = std::string(job.Text(delivery_text::Message)) + " " +
                                       std::to_string(i + 1) + "/" + std::to_string(servers.size()) + ": ";
            try {
                // An exception from one conversation ends only that server's attempt.
                conversation(job, message, servers[i], prefix);
                ++delivered;
            } catch (const std::exception& error) {
                failures.push_back("[SMTP] " + std::string(error.what()));
            }
        }
        if (failures.empty()) return std::nullopt;
        // With two servers where only the first delivered, both failures are recorded and nothing
        // is returned. When none delivered, the last failure is taken out of the list, the rest
        // are recorded, and the last one is returned so the caller records it once.
        const std::string last = failures.back();
        if (delivered == 0) failures.pop_back();
        for (const std::string& failure : failures)
            RecordFailure(eeEmailSMTPError, job.ExceptionAddress, failure);
        if (delivered > 0) return std::nullopt;
        return TDeliveryFailure{eeEmailSMTPError, last};
    }

private:
    // A file that cannot be read is skipped without notice; attachment names come from
    // AttachmentName.
    static TMailMessage messageOf(const TDeliveryJob& job) {
        TMailMessage message;
        message.Sender = MailSenderLine(job.Sender, ownerName());
        message.Subject = job.Options.MailSubject;
        message.Text = job.Options.MailMessage;
        if (job.Options.ReportInBody) message.Text += "\r\n\r\n\r\n" + job.TextToSend;
        for (const std::string& file : job.FilesToSend)
            if (std::optional<std::string> content = ReadFileContents(file))
                message.Attachments.push_back(
                    {AttachmentName(FileNameOf(file), job.Settings, job.ComputerName, job.ExceptionTime),
                     std::move(*content)});
        return message;
    }

    // The result is at least 1 ms, so a passed deadline never gives a zero or negative timeout.
    // Wanting 30000 ms with 12000 ms left gives 12000; past the deadline it gives 1.
    static std::chrono::milliseconds timeLeft(const TDeliveryJob& job, std::chrono::milliseconds wanted) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(job.Deadline - std::chrono::steady_clock::now());
        return std::max(milliseconds(1), std::min(wanted, left));
    }

    void conversation(TDeliveryJob& job, TMailMessage& message, const TServerRecipients& server,
                      const std::string& prefix) {
        const auto status = [&](std::size_t text) {
            job.Progress->SetStatus(prefix + std::string(job.Text(text)));
        };
        // The sender is checked for each server, so an invalid sender makes every conversation
        // fail.
        if (!validAddress(message.Sender)) throw EDadeviSocketError(invalidAddressText(message.Sender));
        std::string host = job.Options.SmtpHost, user = job.Options.SmtpUser,
                    password = job.Options.SmtpPassword;
        // In mode 3 the host comes from the MX lookup, and the login is dropped because an
        // exchanger is not the configured server.
        if (ToExchanger_) {
            status(delivery_text::ResolvingDns);
            host = LookUpMailExchanger(server.Domain, timeLeft(job, SocketTimeout(kExchangerLookUpTime)));
            user.clear();
            password.clear();
        }
        status(delivery_text::Connecting);
        TDadeviClientSMTP client(host, job.Options.SmtpPort, SocketTimeout(kSmtpTimeout));
        // Every wait in the conversation ends by the try's deadline, and a stop requested in the
        // progress window is polled through Cancelled.
        client.Deadline = job.Deadline;
        client.Cancelled = [&job] { return job.Progress->Cancelled(); };
        client.OnSentProgress = [&](std::size_t sent, std::size_t total) {
            // A total of 0 shows 100; 512 of 2048 bytes shows 25.
            job.Progress->SetPosition(total == 0 ? 100 : static_cast<int>(sent * 100 / total));
        };
        client.ConnectAndGreet(job.Options.SmtpTls == kTlsFromTheStart);
        // In mode 1 a server without STARTTLS is used unencrypted; only mode 3 refuses and throws
        // with the socket log.
        if (job.Options.SmtpTls == kStartTlsWhenOffered || job.Options.SmtpTls == kStartTlsRequired) {
            if (!client.StartTlsWhenOffered(localHostName()) && job.Options.SmtpTls == kStartTlsRequired)
                throw EDadeviSocketError("The server offers no STARTTLS: nothing is sent without "
                                         "encryption.\r\nSocket log:\r\n" +
                                         client.Log());
        }
        status(delivery_text::Connected);
        const std::string address = EnvelopeAddress(message.Sender);
        // AUTH LOGIN runs when either a user or a password is set, each sent base64-encoded after
        // EHLO; otherwise plain HELO is used.
        if (!user.empty() || !password.empty()) {
            client.Command("EHLO " + localHostName(), {250});
            client.Command("RSET", {250});
            client.Command("AUTH LOGIN", {334});
            client.Command(Base64Encode(user), {334});
            client.Command(Base64Encode(password), {235}, true);
        } else {
            client.Command("HELO " + localHostName(), {250});
            client.Command("RSET", {250});
        }
        client.Command("MAIL FROM:<" + address + ">", {250});
        status(delivery_text::SendingMessage);
        // A recipient the server refuses does not cost the others their mail.
        message.Recipients.clear();
        std::string refused;
        for (const std::string& recipient : server.Recipients) {
            try {
                client.Command("RCPT TO:<" + recipient + ">", {250, 251});
                message.Recipients.push_back(recipient);
            } catch (const EDadeviSocketError& error) {
                refused = error.what();
                // A refusal skips only that recipient, but a lost connection ends the
                // conversation.
                if (!client.Connected()) throw;
            }
        }
        // When no recipient is accepted, the last refusal becomes the conversation's error.
        if (message.Recipients.empty()) throw EDadeviSocketError(refused);
        client.Command("DATA", {354});
        // The date and tick are set for each conversation, just before the message is composed.
        message.Date = FormatReportDate(std::time(nullptr));
        message.Tick = tickCount();
        client.SendMessageText(ComposeMailMessage(message));
        status(delivery_text::MessageSent);
        status(delivery_text::Disconnecting);
        client.Quit();
        status(delivery_text::Disconnected);
        // A partial refusal is recorded, yet this server still counts as delivered.
        if (!refused.empty()) RecordFailure(eeEmailSMTPError, job.ExceptionAddress, "[SMTP] " + refused);
    }

    // True for MailMode 3, where each domain's exchanger is looked up.
    bool ToExchanger_;
};

} // namespace

std::unique_ptr<TDeliveryMethod> MakeSmtpDelivery(bool toExchanger) {
    return std::make_unique<TSmtpDelivery>(toExchanger);
}
