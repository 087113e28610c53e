#include "crash/delivery/smtp_message.h"

#include "crash/net/base64.h"
#include "crash/report/report_format.h"

namespace {

constexpr const char* kHostOfMessageIds = "dadevilog.quelvora.local";
constexpr std::size_t kBase64LineLength = 80;

bool isPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return extension == ".PNG";
}

std::string attachmentPart(const TMailAttachment& attachment) {
    const std::string boundary = kMailBoundary;
    const std::string type = isPng(attachment.Name) ? "image/png" : "application/octet-stream";
    return "\r\n--" + boundary + "\r\nContent-Type: " + type + ";\r\n        name=\"" + attachment.Name +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n        "
           "filename=\"" +
           attachment.Name + "\"\r\n\r\n" + Base64Lines(attachment.Content, kBase64LineLength) + "\r\n";
}

} // namespace

std::string ComposeMailMessage(const TMailMessage& message) {
    const std::string boundary = kMailBoundary;
    std::string text = "Date: " + message.Date + "\r\nFrom: " + message.Sender +
                       "\r\nSubject: " + CollapseControlCharacters(message.Subject) + "\r\nTo: <" +
                       message.Recipient + ">\r\nContent-Type: multipart/mixed; boundary=\"" + boundary +
                       "\";\r\nMIME-Version: 1.0\r\nMessage-ID: <" + std::to_string(message.Tick) + "@" +
                       kHostOfMessageIds + ">\r\n\r\n";
    text += "This is a multi-part message in MIME format\r\n\r\n--" + boundary +
            "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + message.Text + "\r\n";
    for (const TMailAttachment& attachment : message.Attachments)
        text += attachmentPart(attachment);
    text += "--" + boundary + "--\r\n";
    return text;
}

std::string MailSenderLine(const std::string& sender, const std::string& ownerName) {
    if (sender.find_first_of("\"<") != std::string::npos) return sender;
    return "\"" + ownerName + "\" <" + sender + ">";
}

std::string EnvelopeAddress(const std::string& senderLine) {
    const std::size_t open = senderLine.find('<');
    if (open == std::string::npos) return senderLine;
    const std::size_t close = senderLine.find('>', open);
    return senderLine.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}
