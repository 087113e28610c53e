#pragma once

// A server the delivery tests start on loopback and stop again: it runs as a child process
// with its standard input on a pipe (the Python peers end when it closes, so that even a
// test that dies leaves none behind) and says where it listens on its first output line.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TPeerProcess {
public:
    // Starts the command; when announce is set, waits up to ten seconds for a first line
    // "PORT n".
    explicit TPeerProcess(const std::vector<std::string>& command, bool announce = true) {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
        Pid_ = fork();
        if (Pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (const std::string& argument : command)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        Input_ = input[1];
        Output_ = output[0];
        if (announce) readPort();
    }
    ~TPeerProcess() { Stop(); }
    TPeerProcess(const TPeerProcess&) = delete;
    TPeerProcess& operator=(const TPeerProcess&) = delete;

    int Port() const { return Port_; }
    pid_t Pid() const { return Pid_; }

    void Stop() {
        if (Input_ >= 0) close(Input_);
        Input_ = -1;
        if (Pid_ > 0) {
            kill(Pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && waitpid(Pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (waitpid(Pid_, &status, WNOHANG) == 0) {
                kill(Pid_, SIGKILL);
                waitpid(Pid_, &status, 0);
            }
        }
        Pid_ = -1;
        if (Output_ >= 0) close(Output_);
        Output_ = -1;
    }

private:
    void readPort() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd readable{Output_, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char c;
            if (read(Output_, &c, 1) != 1) break;
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind("PORT ", 0) == 0) {
                Port_ = std::stoi(line.substr(5));
                return;
            }
            line.clear();
        }
    }

    pid_t Pid_ = -1;
    int Input_ = -1;
    int Output_ = -1;
    int Port_ = 0;
};

// A socket of 127.0.0.1 that listens and never answers: a server that accepted and then
// stays silent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
class TSilentListener {
public:
    TSilentListener() {
        Socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(Socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(Socket_, 4) == 0 &&
            getsockname(Socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            Port_ = ntohs(address.sin_port);
    }
    ~TSilentListener() { close(Socket_); }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;
    int Socket() const { return Socket_; }
    int Port() const { return Port_; }

private:
    int Socket_ = -1;
    int Port_ = 0;
};

// True when something accepts connections on that port of 127.0.0.1.
inline bool LoopbackPortAccepts(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

// A free TCP or UDP port of 127.0.0.1 at the moment of asking.
inline int FreeLoopbackPort(int type = SOCK_STREAM) {
    const int probe = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}
