/*
 * Speaks SMTP over the stream socket base. Command sends a line, and Expect reads until
 * SmtpReplyComplete, logs the reply and calls Fail with the whole log when its code is not among
 * those expected. The calls go in the order ConnectAndGreet, StartTlsWhenOffered if wanted, the
 * commands, SendMessageText, then Quit.
 */
#include "crash/net/smtp_client.h"

#include "crash/net/smtp_reply.h"

#include <algorithm>

TDadeviClientSMTP::TDadeviClientSMTP(std::string host, int port, std::chrono::milliseconds timeout)
    : TDadeviClientSocket(std::move(host), port, spStream, timeout) {}

std::string TDadeviClientSMTP::Expect(std::initializer_list<int> expected) {
    const std::string reply = Receive(SmtpReplyComplete);
    AppendToLog(reply);
    // The line end keeps the next log entry on its own line.
    if (!reply.empty() && reply.back() != '\n') AppendToLog("\r\n");
    if (std::find(expected.begin(), expected.end(), SmtpReplyCode(reply)) == expected.end()) Fail(Log());
    return reply;
}

void TDadeviClientSMTP::ConnectAndGreet(bool tlsFirst) {
    Connect();
    // With implicit TLS the handshake comes first and even the greeting is read encrypted.
    if (tlsFirst) StartTls();
    Expect({220});
}

bool TDadeviClientSMTP::StartTlsWhenOffered(const std::string& localHost) {
    if (!SmtpReplyOffers(Command("EHLO " + localHost, {250}), "STARTTLS")) return false;
    Command("STARTTLS", {220});
    StartTls();
    return true;
}

std::string TDadeviClientSMTP::Command(std::string_view command, std::initializer_list<int> expected,
                                       bool secret) {
    // A secret command's text never reaches the log; stars stand in its place.
    AppendToLog(secret ? std::string("********\r\n") : std::string(command) + "\r\n");
    Send(std::string(command) + "\r\n");
    return Expect(expected);
}

void TDadeviClientSMTP::SendMessageText(std::string_view message) {
    // A line that starts with "." gets a second one, so that only the closing line ends the
    // message (the server takes the extra dot away).
    std::string text;
    text.reserve(message.size() + 16);
    bool lineStart = true;
    for (char c : message) {
        // ".x\n" is sent as "..x\n".
        if (lineStart && c == '.') text += '.';
        text += c;
        lineStart = c == '\n';
    }
    // A message without a final line end gets one, so the "." stands on its own line.
    if (!lineStart) text += "\r\n";
    text += ".\r\n";
    AppendToLog("<message of " + std::to_string(text.size()) + " bytes>\r\n");
    Send(text);
    Expect({250});
}

void TDadeviClientSMTP::Quit() {
    try {
        Command("QUIT", {221});
    } catch (const EDadeviSocketError&) {
        // Already said: the message was accepted.
    }
    Disconnect();
}
