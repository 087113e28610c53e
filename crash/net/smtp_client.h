#pragma once

// The SMTP client: the socket client speaking the mail dialogue.
//   crash/net/smtp_client.h: TDadeviClientSMTP.

#include "crash/net/socket_client.h"

#include <initializer_list>
#include <string>
#include <string_view>

class TDadeviClientSMTP : public TDadeviClientSocket {
public:
    TDadeviClientSMTP(std::string host, int port, std::chrono::milliseconds timeout);

    // Connects and expects the greeting 220; with tlsFirst the conversation is encrypted from
    // its first byte (the servers of port 465).
    void ConnectAndGreet(bool tlsFirst = false);
    // Asks for STARTTLS when the EHLO reply offers it and continues encrypted; false when the
    // server does not offer it.
    bool StartTlsWhenOffered(const std::string& localHost);
    // Sends the command and a line end and expects one of the codes; returns the reply. A
    // secret command (a password) is logged as stars.
    std::string Command(std::string_view command, std::initializer_list<int> expected, bool secret = false);
    // Sends the message text, its transparent dots and the closing "." line, and expects 250.
    void SendMessageText(std::string_view message);
    // Says goodbye and disconnects; the mail is in by then, so a server that does not answer
    // the goodbye is no error.
    void Quit();

private:
    std::string Expect(std::initializer_list<int> expected);
};
