#pragma once

// The e-mail a report is sent in, as the SMTP methods write it.
//   crash/delivery/smtp_message.h: TMailAttachment, TMailMessage, ComposeMailMessage,
//   MailSenderLine, EnvelopeAddress, kMailBoundary.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kMailBoundary = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

struct TMailAttachment {
    std::string Name;    // as the recipient sees it
    std::string Content; // the file's bytes
};

struct TMailMessage {
    std::string Date;
    std::string Sender; // the From line as MailSenderLine gives it
    std::string Subject;
    std::string Recipient;
    std::string Text; // the message, with the report when it goes in the body
    std::vector<TMailAttachment> Attachments;
    std::uint64_t Tick = 0; // milliseconds, for the Message-ID
};

// The header lines, an empty line and the multipart body; the closing "." is the client's.
std::string ComposeMailMessage(const TMailMessage& message);

// The sender as given when it holds a double quote or "<"; otherwise the owner's name in
// double quotes and the address in angle brackets.
std::string MailSenderLine(const std::string& sender, const std::string& ownerName);
// The address between the angle brackets, or the whole text without them.
std::string EnvelopeAddress(const std::string& senderLine);
