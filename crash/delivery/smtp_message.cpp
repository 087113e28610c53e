/*
 * Builds the raw text of a report e-mail: header lines, then a multipart/mixed body with one text
 * part and one Base64 part per attachment, all with CR LF line ends. Header values that are not
 * plain ASCII go through EncodedHeaderText. The body text goes as 7bit when it can, otherwise as
 * quoted-printable. Helper functions turn a configured sender into a From line and pull out the
 * bare address for the envelope.
 */
#include "crash/delivery/smtp_message.h"

#include "crash/net/base64.h"
#include "crash/report/report_format.h"

#include <algorithm>

namespace {

constexpr const char* kHostOfMessageIds = "dadevilog.quelvora.local";
// Base64Lines cuts attachment bodies into lines of this many characters.
constexpr std::size_t kBase64LineLength = 80;
// The standards' limits: an encoded word, a quoted-printable line, any line.
constexpr std::size_t kEncodedWordLength = 75;
constexpr std::size_t kQuotedPrintableLine = 76;
constexpr std::size_t kLongestLine = 998;
// Continuation of a folded header: CR LF and then a space, which mail readers join back onto the
// line before.
constexpr const char* kFold = "\r\n ";

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 128) return false;
    return true;
}

// True when every line of the text is short enough to travel unchanged.
bool shortLines(std::string_view text) {
    std::size_t length = 0;
    for (char c : text) {
        // The count restarts at each LF and counts a CR as a character. A line of 999 characters
        // fails; one of 998 passes.
        length = c == '\n' ? 0 : length + 1;
        if (length > kLongestLine) return false;
    }
    return true;
}

// The display name and the address of a sender line, with the name as encoded words.
std::string encodedSenderLine(const std::string& line) {
    // An all-ASCII line goes unchanged, quoting included.
    if (isAscii(line)) return line;
    const std::size_t open = line.find('<');
    if (open == std::string::npos) return EncodedHeaderText(line);
    std::string name = line.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // Example: "\"Café Team\" <t@x>" gives the name Café Team as encoded words, then " <t@x>". The
    // address part is never encoded.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return EncodedHeaderText(name) + " " + line.substr(open);
}

std::string toLine(const std::vector<std::string>& recipients) {
    std::string line;
    for (const std::string& recipient : recipients)
        line += (line.empty() ? "<" : std::string(",") + kFold + "<") + recipient + ">";
    return line;
}

std::string attachmentNameText(const std::string& name) {
    return isAscii(name) ? name : EncodedHeaderText(name);
}

bool isPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    // Upper-cases the last four characters, so ".png", ".Png" and ".PNG" all match.
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return extension == ".PNG";
}

std::string attachmentPart(const TMailAttachment& attachment) {
    const std::string boundary = kMailBoundary;
    const std::string type = isPng(attachment.Name) ? "image/png" : "application/octet-stream";
    const std::string name = attachmentNameText(attachment.Name);
    // Each part opens with CR LF and the boundary line and ends with CR LF, so the next part or
    // the closing boundary can follow directly.
    return "\r\n--" + boundary + "\r\nContent-Type: " + type + ";\r\n        name=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n        "
           "filename=\"" +
           name + "\"\r\n\r\n" + Base64Lines(attachment.Content, kBase64LineLength) + "\r\n";
}

} // namespace

std::string ComposeMailMessage(const TMailMessage& message) {
    const std::string boundary = kMailBoundary;
    // The Message-ID joins Tick with a fixed host name, so two messages share an ID only when
    // their Tick values are equal.
    std::string text = "Date: " + message.Date + "\r\nFrom: " + encodedSenderLine(message.Sender) +
                       "\r\nSubject: " + EncodedHeaderText(CollapseControlCharacters(message.Subject)) +
                       "\r\nTo: " + toLine(message.Recipients) +
                       "\r\nContent-Type: multipart/mixed; boundary=\"" + boundary +
                       "\";\r\nMIME-Version: 1.0\r\nMessage-ID: <" + std::to_string(message.Tick) + "@" +
                       kHostOfMessageIds + ">\r\n\r\n";
    text += "This is a multi-part message in MIME format\r\n\r\n--" + boundary;
    // Plain ASCII in short lines goes as it is; anything else in a form every server passes on.
    if (isAscii(message.Text) && shortLines(message.Text))
        text +=
            "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + message.Text + "\r\n";
    else
        text += "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: "
                "quoted-printable\r\n\r\n" +
                QuotedPrintable(message.Text) + "\r\n";
    // Each attachment adds its own boundary line. The closing "--boundary--" line that follows
    // ends the multipart body.
    for (const TMailAttachment& attachment : message.Attachments)
        text += attachmentPart(attachment);
    text += "--" + boundary + "--\r\n";
    return text;
}

std::string MailSenderLine(const std::string& sender, const std::string& ownerName) {
    // Example: "me@x" with owner "Ann" gives "\"Ann\" <me@x>". A sender that already holds a quote
    // or '<' is taken as a finished line.
    if (sender.find_first_of("\"<") != std::string::npos) return sender;
    return "\"" + ownerName + "\" <" + sender + ">";
}

std::string EnvelopeAddress(const std::string& senderLine) {
    const std::size_t open = senderLine.find('<');
    if (open == std::string::npos) return senderLine;
    const std::size_t close = senderLine.find('>', open);
    // With no '>', everything after '<' is taken. For example, "\"Ann\" <me@x>" gives "me@x".
    return senderLine.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

std::string EncodedHeaderText(std::string_view text) {
    // ASCII text of up to 918 characters is returned unchanged, which leaves room for the header's
    // name within a 998-character line.
    if (isAscii(text) && text.size() <= kLongestLine - 80) return std::string(text);
    // "=?utf-8?B?" and "?=" around the Base64 of whole characters, never a character cut.
    static constexpr std::string_view kStart = "=?utf-8?B?", kEnd = "?=";
    // This gives 45 bytes: (75 - 10 - 2) / 4 = 15 Base64 groups of 3 bytes. Each word is then 10 +
    // 60 + 2 = 72 characters.
    const std::size_t room = (kEncodedWordLength - kStart.size() - kEnd.size()) / 4 * 3;
    std::string encoded;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.size(), start + room);
        // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the
        // next word starts on a lead byte. The end > start + 1 condition keeps at least one byte
        // in each word, so the loop always moves forward.
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!encoded.empty()) encoded += kFold;
        encoded += std::string(kStart) + Base64Encode(text.substr(start, end - start)) + std::string(kEnd);
        start = end;
    }
    return encoded;
}

std::string QuotedPrintable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded, line;
    const auto put = [&](std::string_view piece) {
        // A soft line break keeps every line within the limit.
        if (line.size() + piece.size() > kQuotedPrintableLine - 1) {
            encoded += line + "=\r\n";
            line.clear();
        }
        line += piece;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A CR before an LF is dropped and the LF then writes CR LF, so both LF and CR LF input
        // come out as CR LF.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n') {
            encoded += line + "\r\n";
            line.clear();
            continue;
        }
        const bool lineEnds = i + 1 == text.size() || text[i + 1] == '\n' ||
                              (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n');
        // Printable ASCII other than '=' passes as it is. Space and tab pass only when they are
        // not last on the line, because trailing whitespace may be stripped in transit. For
        // example, '=' becomes =3D, and the UTF-8 bytes of é become =C3=A9.
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds);
        if (plain) {
            put(std::string_view(text.data() + i, 1));
        } else {
            const char escaped[] = {'=', kHex[c >> 4], kHex[c & 15]};
            put(std::string_view(escaped, 3));
        }
    }
    return encoded + line;
}
