#pragma once

// The small socket client that the SMTP client and the mail exchanger look-up rest on.
//   crash/net/socket_client.h: EDadeviSocketError, TDadeviClientSocket, SocketTimeout,
//   TimeFromEnvironment.
// It keeps a log of the conversation, and every error it raises carries that log, so that a
// recorded failure shows the last thing the server said.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

class EDadeviSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a quiet socket raises instead: the operation ends without an error to show.
class EDadeviSocketAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TDadeviSocketProtocol { spStream, spDatagram };

// A time-out of the delivery; the environment variable DADEVI_SOCKET_TIMEOUT_MS, when set,
// replaces every one of them (tests that wait for a silent server).
std::chrono::milliseconds SocketTimeout(std::chrono::milliseconds normal);
// The milliseconds of the environment variable when it holds a positive number, else normal.
std::chrono::milliseconds TimeFromEnvironment(const char* variable, std::chrono::milliseconds normal);

class TDadeviClientSocket {
public:
    TDadeviClientSocket(std::string host, int port, TDadeviSocketProtocol protocol,
                        std::chrono::milliseconds timeout);
    virtual ~TDadeviClientSocket();
    TDadeviClientSocket(const TDadeviClientSocket&) = delete;
    TDadeviClientSocket& operator=(const TDadeviClientSocket&) = delete;

    // Resolves the host to its first IPv4 address and connects; the log starts with
    // "Connected to a.b.c.d port n". A name that does not resolve is an error that names it
    // (never 0.0.0.0, which is this machine).
    void Connect();
    // Sends the text in chunks of 1024 bytes, reporting the progress after each.
    void Send(std::string_view text);
    // Waits up to the time-out for data, then reads while more arrives within a second, or
    // until complete says the reply is whole. Raises "Socket timeout." when nothing came.
    std::string Receive(const std::function<bool(std::string_view)>& complete = nullptr);
    void Disconnect();
    // Continues the conversation over TLS: the server's certificate must be valid for the
    // host name (the system's certificate authorities, or those of SSL_CERT_FILE).
    void StartTls();
    bool Secure() const { return Tls_ != nullptr; }

    bool Connected() const { return Socket_ >= 0; }
    const std::string& Log() const { return Log_; }
    void AppendToLog(std::string_view text) { Log_.append(text); }

    // Called with the bytes sent so far and the total.
    std::function<void(std::size_t sent, std::size_t total)> OnSentProgress;
    // Called with each error's message before it is raised.
    std::function<void(const std::string& message)> OnError;
    // Errors end the operation silently instead of raising.
    bool Quiet = false;
    // The end of the whole conversation: no wait goes past it, however much the server
    // trickles (each byte would restart the time-out).
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    // Asked while waiting: true ends the conversation ("Cancelled by the user.").
    std::function<bool()> Cancelled;

protected:
    // Raises EDadeviSocketError with the message and the conversation log.
    [[noreturn]] void Fail(const std::string& message);
    // The system's message for errno, in the error texts of the socket.
    static std::string SystemMessage(int error);

private:
    [[noreturn]] void Raise(const std::string& message);
    enum class TWait { Ready, TimedOut, PastDeadline, Cancelled };
    // Waits until the socket is ready for events, until the time given, the conversation's
    // deadline or the user's cancel, whichever comes first.
    TWait WaitFor(short events, std::chrono::steady_clock::time_point until);
    // Raises the error of a wait that did not end ready.
    [[noreturn]] void FailWait(TWait wait, const std::string& prefix = {});

    std::string Host_;
    int Port_;
    TDadeviSocketProtocol Protocol_;
    std::chrono::milliseconds Timeout_;
    // Bytes of the conversation, through TLS once it started; -1 with errno set on failure.
    long SendSome(const char* data, std::size_t size);
    long ReceiveSome(char* data, std::size_t size);
    void CloseTls();

    int Socket_ = -1;
    std::string Log_;
    void* TlsContext_ = nullptr; // SSL_CTX
    void* Tls_ = nullptr;        // SSL
};
