// E-mail through an SMTP server (MailMode 2) or straight to each recipient's mail exchanger
// (MailMode 3): one dialogue per recipient.
#include "crash/delivery/email_with_smtp.h"

#include "crash/delivery/delivery_texts.h"
#include "crash/delivery/file_contents.h"
#include "crash/delivery/report_archive.h"
#include "crash/delivery/smtp_message.h"
#include "crash/net/base64.h"
#include "crash/net/mx_lookup.h"
#include "crash/net/smtp_client.h"
#include "crash/report/report_format.h"

#include <chrono>
#include <pwd.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSmtpTimeout(30000);
constexpr milliseconds kExchangerLookUpTime(30000);
// SmtpTls: today's servers ask for an encrypted conversation.
constexpr int kStartTlsWhenOffered = 1;
constexpr int kTlsFromTheStart = 2;

std::string localHostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
    return host;
}

// The system's counterpart of the registered owner: the account's full name, else its name.
std::string ownerName() {
    if (const passwd* account = getpwuid(geteuid()); account != nullptr) {
        std::string fullName = account->pw_gecos ? account->pw_gecos : "";
        fullName = fullName.substr(0, fullName.find(','));
        if (!fullName.empty()) return fullName;
        if (account->pw_name) return account->pw_name;
    }
    const char* user = getlogin();
    return user ? user : "";
}

std::uint64_t tickCount() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

class TSmtpDelivery : public TDeliveryMethod {
public:
    explicit TSmtpDelivery(bool toExchanger) : ToExchanger_(toExchanger) {}
    TDadeviActionCode Before() const override { return atSendingEmail; }
    TDadeviActionCode After() const override { return atSentEmail; }

    std::optional<TDeliveryFailure> Send(TDeliveryJob& job) override {
        const std::vector<std::string> recipients = SplitList(job.Options.MailRecipients, ";,");
        if (recipients.empty()) return TDeliveryFailure{eeEmailSMTPError, "[SMTP] No recipient."};
        TMailMessage message = messageOf(job);
        std::size_t delivered = 0;
        std::string lastFailure;
        for (std::size_t i = 0; i < recipients.size(); ++i) {
            const std::string prefix = std::string(job.Text(delivery_text::Message)) + " " +
                                       std::to_string(i + 1) + "/" + std::to_string(recipients.size()) + ": ";
            job.Progress->Show();
            try {
                message.Recipient = recipients[i];
                dialogue(job, message, prefix);
                ++delivered;
            } catch (const std::exception& error) {
                lastFailure = "[SMTP] " + std::string(error.what());
                RecordFailure(eeEmailSMTPError, job.ExceptionAddress, lastFailure);
            }
            job.Progress->Close();
        }
        if (delivered > 0) return std::nullopt;
        return TDeliveryFailure{eeEmailSMTPError, lastFailure, true};
    }

private:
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

    // A line end inside an address would end its command and start one of the text's own.
    static void checkAddress(const std::string& address) {
        for (char c : address)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                throw EDadeviSocketError("Invalid e-mail address: \"" + CollapseControlCharacters(address) +
                                         "\"");
    }

    void dialogue(TDeliveryJob& job, TMailMessage& message, const std::string& prefix) {
        checkAddress(message.Recipient);
        checkAddress(message.Sender);
        const auto status = [&](std::size_t text) {
            job.Progress->SetStatus(prefix + std::string(job.Text(text)));
        };
        std::string host = job.Options.SmtpHost, user = job.Options.SmtpUser,
                    password = job.Options.SmtpPassword;
        if (ToExchanger_) {
            status(delivery_text::ResolvingDns);
            const std::size_t at = message.Recipient.rfind('@');
            host = LookUpMailExchanger(at == std::string::npos ? message.Recipient
                                                               : message.Recipient.substr(at + 1),
                                       SocketTimeout(kExchangerLookUpTime));
            user.clear();
            password.clear();
        }
        status(delivery_text::Connecting);
        TDadeviClientSMTP client(host, job.Options.SmtpPort, SocketTimeout(kSmtpTimeout));
        client.OnSentProgress = [&](std::size_t sent, std::size_t total) {
            job.Progress->SetPosition(total == 0 ? 100 : static_cast<int>(sent * 100 / total));
        };
        client.ConnectAndGreet(job.Options.SmtpTls == kTlsFromTheStart);
        if (job.Options.SmtpTls == kStartTlsWhenOffered) client.StartTlsWhenOffered(localHostName());
        status(delivery_text::Connected);
        const std::string address = EnvelopeAddress(message.Sender);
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
        client.Command("RCPT TO:<" + message.Recipient + ">", {250, 251});
        client.Command("DATA", {354});
        message.Date = FormatReportDate(std::time(nullptr));
        message.Tick = tickCount();
        client.SendMessageText(ComposeMailMessage(message));
        status(delivery_text::MessageSent);
        status(delivery_text::Disconnecting);
        client.Disconnect();
        status(delivery_text::Disconnected);
    }

    bool ToExchanger_;
};

} // namespace

std::unique_ptr<TDeliveryMethod> MakeSmtpDelivery(bool toExchanger) {
    return std::make_unique<TSmtpDelivery>(toExchanger);
}
