#pragma once

#include <QString>
#include <thread>
#include <vector>

// Passes TCP connections from a port of its own on 127.0.0.1 to a target port, so
// that a test can take "the server" away (every connection through it is cut and
// no new one is accepted) and bring it back on the same port, without touching the
// shared server behind it.
class TcpRelay {
public:
    explicit TcpRelay(int targetPort = 3050);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    // "127.0.0.1/port", the server part of a database path through this relay.
    QString server() const { return QString("127.0.0.1/%1").arg(port_); }
    void start();
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    int targetPort_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};
