/*
 * Forwards TCP connections from a port of its own on the loopback address to a target port.
 * start() binds the listener (on port 0 the first time, so the system picks a free port; on its
 * previous port after that), makes a wake pipe and runs run() on a thread. run() polls the pipe,
 * the listener and both sides of every link, and copies bytes each way until stop() writes to the
 * pipe. stop() then joins the thread, which cuts every link and closes the listener, so a later
 * start() can listen again.
 */
#include "tcp_relay.h"

#include "loopback_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Sends all `length` bytes, looping over partial sends and retrying on EINTR. MSG_NOSIGNAL makes a
// closed peer give an error here rather than a SIGPIPE. Returns false on any error or zero-byte
// send.
bool writeAll(int fd, const char* data, ssize_t length) {
    while (length > 0) {
        const ssize_t written = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= written;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : targetPort_(targetPort) {
    start();
}

TcpRelay::~TcpRelay() {
    stop();
}

void TcpRelay::start() {
    if (running()) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // port_ is 0 on the first start and the earlier port on a restart, which SO_REUSEADDR lets the
    // relay take again at once.
    sockaddr_in address = loopbackAddress(port_);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("the relay cannot listen");
    }
    // Reads back the port actually bound, which is the ephemeral one when port_ was 0.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("the relay cannot make its pipe");
    thread_ = std::thread(&TcpRelay::run, this);
}

void TcpRelay::stop() {
    // Joining the thread leaves it not joinable, so running() is false again and start() may be
    // called.
    if (!running()) return;
    const char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TcpRelay::run() {
    std::vector<std::pair<int, int>> links; // client side, server side
    for (;;) {
        // Slot 0 is the wake pipe, slot 1 the listener, then link i takes slots 2+2i (client) and
        // 3+2i (server).
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [client, server] : links) {
            watched.push_back({client, POLLIN, 0});
            watched.push_back({server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        // Any event on the wake pipe, the byte from stop(), ends the loop.
        if (watched[0].revents) break;
        std::vector<std::pair<int, int>> kept;
        for (std::size_t i = 0; i < links.size(); ++i) {
            bool open = true;
            for (int side = 0; side < 2 && open; ++side) {
                const pollfd& p = watched[2 + 2 * i + side];
                // revents also carries hang-ups and errors; recv then returns 0 or -1, which
                // closes the link.
                if (!p.revents) continue;
                const int from = side == 0 ? links[i].first : links[i].second;
                const int to = side == 0 ? links[i].second : links[i].first;
                char buffer[65536];
                const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
                // A zero return (peer closed) or a failed forward drops both sides of the link
                // together.
                open = got > 0 && writeAll(to, buffer, got);
            }
            if (open) {
                kept.push_back(links[i]);
            } else {
                ::close(links[i].first);
                ::close(links[i].second);
            }
        }
        links = std::move(kept);
        // New connections are added only after the links were walked, so the slot indices built
        // above still match `links`.
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = loopbackAddress(targetPort_);
            // When the target refuses, the accepted client is closed at once and sees its
            // connection dropped.
            if (client >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                links.emplace_back(client, server);
            } else {
                if (client >= 0) ::close(client);
                ::close(server);
            }
        }
    }
    // Stopping cuts every connection at once, the way a server that dies does.
    for (const auto& [client, server] : links) {
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        ::close(server);
    }
    ::close(listener_);
    listener_ = -1;
}
