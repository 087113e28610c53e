#include "crash/net/socket_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kChunk = 1024;
constexpr milliseconds kMoreDataWait(1000);

in_addr firstIpv4Address(const std::string& host) {
    in_addr address{};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    return address;
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

std::chrono::milliseconds SocketTimeout(std::chrono::milliseconds normal) {
    if (const char* value = std::getenv("DADEVI_SOCKET_TIMEOUT_MS"); value != nullptr && *value != '\0') {
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        if (*end == '\0' && parsed > 0) return milliseconds(parsed);
    }
    return normal;
}

TDadeviClientSocket::TDadeviClientSocket(std::string host, int port, TDadeviSocketProtocol protocol,
                                         std::chrono::milliseconds timeout)
    : Host_(std::move(host)), Port_(port), Protocol_(protocol), Timeout_(timeout) {}

TDadeviClientSocket::~TDadeviClientSocket() {
    if (Socket_ >= 0) close(Socket_);
}

std::string TDadeviClientSocket::SystemMessage(int error) {
    return std::strerror(error);
}

void TDadeviClientSocket::Raise(const std::string& message) {
    if (Quiet) throw EDadeviSocketAbort(message);
    if (OnError) OnError(message);
    throw EDadeviSocketError(message);
}

void TDadeviClientSocket::Fail(const std::string& message) {
    static constexpr const char* kLogTitle = "\r\nSocket log:\r\n";
    if (message.find(kLogTitle) != std::string::npos || (!Log_.empty() && message == Log_)) Raise(message);
    Raise(message + kLogTitle + Log_);
}

void TDadeviClientSocket::Connect() {
    Disconnect();
    const in_addr address = firstIpv4Address(Host_);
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
    if (result != 0 && errno == EINPROGRESS) {
        pollfd writable{Socket_, POLLOUT, 0};
        const int ready = poll(&writable, 1, static_cast<int>(Timeout_.count()));
        int error = ETIMEDOUT;
        socklen_t length = sizeof error;
        if (ready > 0) getsockopt(Socket_, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    if (result != 0) {
        const int error = errno;
        close(Socket_);
        Socket_ = -1;
        Fail("Connection error: \"" + SystemMessage(error) + "\"");
    }
    fcntl(Socket_, F_SETFL, flags & ~O_NONBLOCK);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    Log_ = "Connected to " + std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]) + " port " + std::to_string(Port_) +
           "\r\n";
}

void TDadeviClientSocket::Send(std::string_view text) {
    if (Socket_ < 0) Fail("Error into \"send\": \"" + SystemMessage(ENOTCONN) + "\"");
    const auto deadline = Clock::now() + Timeout_;
    std::size_t sent = 0;
    while (sent < text.size()) {
        const std::size_t chunk = std::min(kChunk, text.size() - sent);
        // A peer that stopped reading must not hold the delivery past its time-out.
        pollfd writable{Socket_, POLLOUT, 0};
        const int ready = poll(&writable, 1, millisecondsLeft(deadline));
        if (ready == 0) Fail("Socket timeout.");
        const ssize_t count = ready < 0 ? -1 : ::send(Socket_, text.data() + sent, chunk, MSG_NOSIGNAL);
        if (count < 0) {
            // A send that would block is no error: it is tried again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            Fail("Error into \"send\": \"" + SystemMessage(errno) + "\"");
        }
        sent += static_cast<std::size_t>(count);
        if (OnSentProgress) OnSentProgress(sent, text.size());
    }
}

std::string TDadeviClientSocket::Receive(const std::function<bool(std::string_view)>& complete) {
    if (Socket_ < 0) Fail("Error into \"recv\": \"" + SystemMessage(ENOTCONN) + "\"");
    std::string received;
    auto deadline = Clock::now() + Timeout_;
    char buffer[4096];
    for (;;) {
        pollfd readable{Socket_, POLLIN, 0};
        const int ready = poll(&readable, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (received.empty()) Fail("Socket timeout.");
            break;
        }
        const ssize_t count = recv(Socket_, buffer, sizeof buffer, MSG_DONTWAIT);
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
        if (complete && complete(received)) break;
        deadline = Clock::now() + kMoreDataWait;
    }
    return received;
}

void TDadeviClientSocket::Disconnect() {
    if (Socket_ < 0) return;
    const int descriptor = Socket_;
    Socket_ = -1;
    if (close(descriptor) != 0 && errno != EINTR)
        Fail("Cannot close the socket: \"" + SystemMessage(errno) + "\"");
}
