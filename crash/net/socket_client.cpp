/*
 * Implements a client socket over TCP or UDP that resolves its host to IPv4, connects under a
 * time-out, and can switch the same connection to TLS through OpenSSL. Every wait goes through
 * WaitFor, which polls in slices of at most 100 ms so that the per-call time-out, the
 * conversation-wide Deadline and the Cancelled callback are all honoured; FailWait turns the
 * reason a wait ended into an error. Send and Receive move bytes through SendSome and ReceiveSome,
 * which use the plain socket or the TLS session depending on whether StartTls succeeded. Errors
 * pass through Fail, which adds the conversation log once, then Raise, which throws. Connect must
 * come before Send, Receive and StartTls, which fail with ENOTCONN on a closed socket.
 */
#include "crash/net/socket_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// After the library's headers: its calls below open it when first needed.
#include "crash/net/lazy_openssl.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Send hands at most this many bytes to each SendSome call, so OnSentProgress fires at least once
// per 1024 bytes: a 2500-byte text accepted whole each time goes out as 1024, 1024 and 452.
constexpr std::size_t kChunk = 1024;
// Once a reply has started, Receive waits only this long for the next bytes instead of the full
// time-out.
constexpr milliseconds kMoreDataWait(1000);
// How often a wait looks whether the user cancelled.
constexpr milliseconds kCancelCheck(100);

// The first IPv4 address of the host; the resolver's message when there is none.
std::optional<in_addr> firstIpv4Address(const std::string& host, std::string& error) {
    addrinfo hints{};
    // Restricting the family to AF_INET makes every result a sockaddr_in, which the cast below
    // relies on; only the first entry of the list is used.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        // EAI_SYSTEM means the reason is in errno, so its system text is used; every other code
        // has its own resolver text. A zero result with an empty list is also treated as a
        // failure.
        error = result == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(result);
        return std::nullopt;
    }
    const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    // The address is copied out before the list is freed, so nothing points into the freed list
    // afterwards.
    freeaddrinfo(found);
    return address;
}

// Whole milliseconds until the deadline, clamped at 0 so poll never gets a negative wait once the
// deadline has passed; a deadline 250.7 ms away gives 250. In WaitFor the argument is never more
// than 100 ms ahead, so the int cast stays small there.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

std::chrono::milliseconds SocketTimeout(std::chrono::milliseconds normal) {
    // The normal time-out of each call site is replaced by the environment value only when that
    // value is valid.
    return TimeFromEnvironment("DADEVI_SOCKET_TIMEOUT_MS", normal);
}

std::chrono::milliseconds TimeFromEnvironment(const char* variable, std::chrono::milliseconds normal) {
    // The value must be a decimal number above zero with nothing after it: "1500" gives 1500 ms,
    // while "1500ms", "0", "-5" or an empty value keep normal.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        if (*end == '\0' && parsed > 0) return milliseconds(parsed);
    }
    return normal;
}

// Only stores the settings; no socket exists until Connect, so Connected is false and the log is
// empty.
TDadeviClientSocket::TDadeviClientSocket(std::string host, int port, TDadeviSocketProtocol protocol,
                                         std::chrono::milliseconds timeout)
    : Host_(std::move(host)), Port_(port), Protocol_(protocol), Timeout_(timeout) {}

// The TLS session is freed before the descriptor it uses is closed. Unlike Disconnect, no TLS
// close notice is sent and close errors are ignored, so the destructor does not raise.
TDadeviClientSocket::~TDadeviClientSocket() {
    CloseTls();
    if (Socket_ >= 0) close(Socket_);
}

// Can be called when nothing is open; the session is freed before the context it was made from,
// and both pointers are reset so a second call does nothing.
void TDadeviClientSocket::CloseTls() {
    if (Tls_) SSL_free(static_cast<SSL*>(Tls_));
    if (TlsContext_) SSL_CTX_free(static_cast<SSL_CTX*>(TlsContext_));
    Tls_ = TlsContext_ = nullptr;
}

void TDadeviClientSocket::StartTls() {
    // Requires a connected socket. Any earlier session is dropped first, and OpenSSL is loaded on
    // first use; a failed load is reported with the loader's reason.
    if (Socket_ < 0) Fail("Error into \"send\": \"" + SystemMessage(ENOTCONN) + "\"");
    CloseTls();
    std::string whyNot;
    if (!LoadOptionalLibrary(EOptionalLibrary::Ssl, &whyNot)) Fail("TLS error: \"" + whyNot + "\"");
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    TlsContext_ = context;
    SSL* tls = context ? SSL_new(context) : nullptr;
    Tls_ = tls;
    // Builds the error text from the first queued OpenSSL error, but a failed certificate check
    // replaces it with the verification reason. The session is freed before Fail throws, leaving
    // the plain socket open.
    const auto failed = [&](const char* what) {
        const unsigned long error = ERR_get_error();
        char text[256] = "unknown error";
        if (error != 0) ERR_error_string_n(error, text, sizeof text);
        if (tls && SSL_get_verify_result(tls) != X509_V_OK)
            std::snprintf(text, sizeof text, "%s", X509_verify_cert_error_string(SSL_get_verify_result(tls)));
        CloseTls();
        Fail(std::string(what) + ": \"" + text + "\"");
    };
    // A null context also ends here, because tls is then null too.
    if (!tls) failed("TLS error");
    // The peer is verified against the system's default trust store, and TLS below 1.2 is refused.
    SSL_CTX_set_default_verify_paths(context);
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_set_verify(tls, SSL_VERIFY_PEER, nullptr);
    in_addr numeric{};
    if (inet_pton(AF_INET, Host_.c_str(), &numeric) == 1)
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), Host_.c_str());
    else {
        SSL_set_tlsext_host_name(tls, Host_.c_str());
        SSL_set1_host(tls, Host_.c_str());
    }
    SSL_set_fd(tls, Socket_);
    // The handshake waits like every other exchange: a silent server ends with the time-out,
    // the conversation's deadline and the user's cancel hold.
    const int flags = fcntl(Socket_, F_GETFL);
    // The original flags are restored on every exit below, including the failing ones, so the
    // socket returns to the blocking mode Connect left it in.
    fcntl(Socket_, F_SETFL, flags | O_NONBLOCK);
    // One time-out covers the whole handshake, not each round trip.
    const Clock::time_point until = Clock::now() + Timeout_;
    for (;;) {
        const int result = SSL_connect(tls);
        if (result == 1) break;
        // WANT_READ or WANT_WRITE only means the handshake must wait for the socket, and it is
        // retried once WaitFor reports that direction ready; any other result ends it with the
        // OpenSSL reason.
        const int error = SSL_get_error(tls, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            fcntl(Socket_, F_SETFL, flags);
            failed("TLS handshake error");
        }
        // A time-out, the deadline or a cancel frees the session and reports the wait's reason,
        // for example: TLS handshake error: "Cancelled by the user."
        if (const TWait wait = WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, until);
            wait != TWait::Ready) {
            fcntl(Socket_, F_SETFL, flags);
            CloseTls();
            FailWait(wait, "TLS handshake error");
        }
    }
    fcntl(Socket_, F_SETFL, flags);
    // Marks the switch in the log so a failure report shows where encrypted traffic began.
    AppendToLog("<TLS started>\r\n");
}

long TDadeviClientSocket::SendSome(const char* data, std::size_t size) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of a signal. Over TLS any non-positive
    // result becomes -1, and errno is set to EPIPE when OpenSSL left it 0, so Send's error text
    // has a system reason.
    if (!Tls_) return ::send(Socket_, data, size, MSG_NOSIGNAL);
    const int count = SSL_write(static_cast<SSL*>(Tls_), data, static_cast<int>(size));
    if (count <= 0 && errno == 0) errno = EPIPE;
    return count > 0 ? count : -1;
}

long TDadeviClientSocket::ReceiveSome(char* data, std::size_t size) {
    // Plain reads never block (MSG_DONTWAIT). Over TLS errno is cleared first, so
    // SSL_ERROR_SYSCALL with errno still 0 can be recognised as the peer dropping the connection
    // and reported as a close (0). Wanting more socket data maps to EAGAIN so Receive waits again;
    // other failures keep errno or get ECONNRESET.
    if (!Tls_) return recv(Socket_, data, size, MSG_DONTWAIT);
    errno = 0;
    const int count = SSL_read(static_cast<SSL*>(Tls_), data, static_cast<int>(size));
    if (count > 0) return count;
    const int error = SSL_get_error(static_cast<SSL*>(Tls_), count);
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0)) return 0;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        errno = EAGAIN;
    else if (errno == 0)
        errno = ECONNRESET;
    return -1;
}

std::string TDadeviClientSocket::SystemMessage(int error) {
    return std::strerror(error);
}

void TDadeviClientSocket::Raise(const std::string& message) {
    // Quiet turns every error into EDadeviSocketAbort without calling OnError; otherwise OnError
    // sees the message first and EDadeviSocketError is thrown.
    if (Quiet) throw EDadeviSocketAbort(message);
    if (OnError) OnError(message);
    throw EDadeviSocketError(message);
}

void TDadeviClientSocket::Fail(const std::string& message) {
    static constexpr const char* kLogTitle = "\r\nSocket log:\r\n";
    // The log is added only once: a message that already holds the log title, or is exactly the
    // log, is raised unchanged, so an error passed through Fail again does not carry the log
    // twice.
    if (message.find(kLogTitle) != std::string::npos || (!Log_.empty() && message == Log_)) Raise(message);
    Raise(message + kLogTitle + Log_);
}

// On each pass the cancel is checked before the clocks, and the conversation Deadline before the
// per-call limit, so when both have passed the result is PastDeadline. With 3 s left and no
// Deadline, Cancelled is asked about 30 times before TimedOut.
TDadeviClientSocket::TWait TDadeviClientSocket::WaitFor(short events, Clock::time_point until) {
    for (;;) {
        if (Cancelled && Cancelled()) return TWait::Cancelled;
        const Clock::time_point now = Clock::now();
        if (now >= Deadline) return TWait::PastDeadline;
        if (now >= until) return TWait::TimedOut;
        pollfd socket{Socket_, events, 0};
        const int ready = poll(&socket, 1, millisecondsLeft(std::min({until, Deadline, now + kCancelCheck})));
        // An error or a hang-up is for the read or write that follows to say.
        if (ready > 0) return TWait::Ready;
        // A poll failure other than an interrupt also counts as ready, leaving the following read
        // or write to report the real error; EINTR just loops.
        if (ready < 0 && errno != EINTR) return TWait::Ready;
    }
}

// TimedOut keeps the plain "Socket timeout."; with a prefix the text is quoted, as in Connection
// error: "Cancelled by the user."
void TDadeviClientSocket::FailWait(TWait wait, const std::string& prefix) {
    std::string text = "Socket timeout.";
    if (wait == TWait::Cancelled) text = "Cancelled by the user.";
    if (wait == TWait::PastDeadline) text = "Socket timeout: the conversation did not end in time.";
    Fail(prefix.empty() ? text : prefix + ": \"" + text + "\"");
}

void TDadeviClientSocket::Connect() {
    // Any earlier connection is closed first, and that close can itself raise.
    Disconnect();
    std::string resolveError;
    const std::optional<in_addr> resolved = firstIpv4Address(Host_, resolveError);
    if (!resolved) Fail("Cannot resolve the host \"" + Host_ + "\": " + resolveError);
    const in_addr address = *resolved;
    // spStream selects TCP and anything else UDP; close-on-exec keeps the descriptor out of child
    // processes.
    Socket_ = socket(AF_INET, (Protocol_ == spStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (Socket_ < 0) Fail("Invalid socket: \"" + SystemMessage(errno) + "\".");
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(Port_));
    peer.sin_addr = address;
    // Connected without blocking, so that a host that never answers costs the time-out only.
    const int flags = fcntl(Socket_, F_GETFL);
    fcntl(Socket_, F_SETFL, flags | O_NONBLOCK);
    int result = connect(Socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    TWait wait = TWait::Ready;
    // EINPROGRESS means the connect continues in the background: the socket becoming writable ends
    // it and SO_ERROR holds the outcome. When the wait does not end ready, the error stays
    // ETIMEDOUT, whose system message is reported.
    if (result != 0 && errno == EINPROGRESS) {
        wait = WaitFor(POLLOUT, Clock::now() + Timeout_);
        int error = ETIMEDOUT;
        socklen_t length = sizeof error;
        if (wait == TWait::Ready) getsockopt(Socket_, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    if (result != 0) {
        const int error = errno;
        close(Socket_);
        Socket_ = -1;
        // A cancel or the conversation deadline reports its own reason; an ordinary time-out or
        // refusal reports the system error.
        if (wait == TWait::Cancelled || wait == TWait::PastDeadline) FailWait(wait, "Connection error");
        Fail("Connection error: \"" + SystemMessage(error) + "\"");
    }
    // Back to blocking mode for the rest of the conversation.
    fcntl(Socket_, F_SETFL, flags & ~O_NONBLOCK);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    Log_ = "Connected to " + std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]) + " port " + std::to_string(Port_) +
           "\r\n";
}

void TDadeviClientSocket::Send(std::string_view text) {
    if (Socket_ < 0) Fail("Error into \"send\": \"" + SystemMessage(ENOTCONN) + "\"");
    // One deadline covers the whole text, so a peer that takes a few bytes at a time still fails
    // once Timeout_ has passed in total.
    const auto deadline = Clock::now() + Timeout_;
    std::size_t sent = 0;
    while (sent < text.size()) {
        const std::size_t chunk = std::min(kChunk, text.size() - sent);
        // A peer that stopped reading must not hold the delivery past its time-out.
        if (const TWait wait = WaitFor(POLLOUT, deadline); wait != TWait::Ready) FailWait(wait);
        const long count = SendSome(text.data() + sent, chunk);
        if (count < 0) {
            // A send that would block is no error: it is tried again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            Fail("Error into \"send\": \"" + SystemMessage(errno) + "\"");
        }
        // SendSome may take fewer bytes than offered; sent advances by what was taken and the rest
        // is offered on the next pass.
        sent += static_cast<std::size_t>(count);
        if (OnSentProgress) OnSentProgress(sent, text.size());
    }
}

std::string TDadeviClientSocket::Receive(const std::function<bool(std::string_view)>& complete) {
    // The first bytes get the full time-out; after each chunk the wait shrinks to one second. The
    // reply ends when the server pauses, when complete returns true, or when the server closes; a
    // time-out or close before any data is an error.
    if (Socket_ < 0) Fail("Error into \"recv\": \"" + SystemMessage(ENOTCONN) + "\"");
    std::string received;
    auto deadline = Clock::now() + Timeout_;
    char buffer[4096];
    for (;;) {
        // Bytes TLS already decrypted wait in its buffer, not in the socket.
        const bool buffered = Tls_ && SSL_pending(static_cast<SSL*>(Tls_)) > 0;
        // Buffered decrypted bytes skip the poll, since the socket may stay silent while they
        // remain.
        const TWait wait = buffered ? TWait::Ready : WaitFor(POLLIN, deadline);
        if (wait == TWait::Cancelled || wait == TWait::PastDeadline) FailWait(wait);
        if (wait == TWait::TimedOut) {
            if (received.empty()) Fail("Socket timeout.");
            break;
        }
        const long count = ReceiveSome(buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            Fail("Error into \"recv\": \"" + SystemMessage(errno) + "\"");
        }
        if (count == 0) {
            // The server closed the connection: what it said before still counts.
            if (received.empty()) Fail("Error into \"recv\": \"" + SystemMessage(ECONNRESET) + "\"");
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
        // complete is given everything received so far, not just the new chunk.
        if (complete && complete(received)) break;
        deadline = Clock::now() + kMoreDataWait;
    }
    return received;
}

void TDadeviClientSocket::Disconnect() {
    // Does nothing when not connected. Socket_ is reset before close, so a failing close, which
    // raises, still leaves the object disconnected; EINTR from close is not treated as an error.
    if (Socket_ < 0) return;
    // Sends the TLS close notice before the session is freed.
    if (Tls_) SSL_shutdown(static_cast<SSL*>(Tls_));
    CloseTls();
    const int descriptor = Socket_;
    Socket_ = -1;
    if (close(descriptor) != 0 && errno != EINTR)
        Fail("Cannot close the socket: \"" + SystemMessage(errno) + "\"");
}
