#pragma once

// The e-mail a report is sent in, as the SMTP methods write it.
//   crash/delivery/smtp_message.h: TMailAttachment, TMailMessage, ComposeMailMessage,
//   MailSenderLine, EnvelopeAddress, EncodedHeaderText, QuotedPrintable, kMailBoundary.

#include <cstdint>
#include <string>
#include <string_view>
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
    std::vector<std::string> Recipients; // the To line
    std::string Text;                    // the message, with the report when it goes in the body
    std::vector<TMailAttachment> Attachments;
    std::uint64_t Tick = 0; // milliseconds, for the Message-ID
};

// The header lines, an empty line and the multipart body; the closing "." is the client's.
// Texts beyond ASCII travel as the mail standards want them: headers in encoded words, the
// text in quoted-printable UTF-8; no line is longer than 998 characters.
std::string ComposeMailMessage(const TMailMessage& message);

// The text as a header value: unchanged when it is ASCII, else UTF-8 encoded words of at
// most 75 characters, folded onto lines of their own.
std::string EncodedHeaderText(std::string_view text);
// Quoted-printable with lines of at most 76 characters and CR LF line ends.
std::string QuotedPrintable(std::string_view text);

// The sender as given when it holds a double quote or "<"; otherwise the owner's name in
// double quotes and the address in angle brackets.
std::string MailSenderLine(const std::string& sender, const std::string& ownerName);
// The address between the angle brackets, or the whole text without them.
std::string EnvelopeAddress(const std::string& senderLine);
