#pragma once

// Runs a program as a child process and collects its standard output and how it ended.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildResult {
    std::string Output;
    int ExitCode = -1; // when it exited
    int Signal = 0;    // when a signal ended it
    bool TimedOut = false;
};

// In a forked child: becomes the program (a path and its arguments), or ends with 127.
[[noreturn]] inline void ExecProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Kills the child and reports a time-out when it runs longer than the limit (a hang).
inline ChildResult RunChild(const std::vector<std::string>& arguments,
                            std::chrono::seconds limit = std::chrono::seconds(30)) {
    ChildResult result;
    int output[2];
    if (pipe(output) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        ExecProgram(arguments);
    }
    close(output[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.TimedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd readable{output[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        if (count <= 0) break;
        result.Output.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    return result;
}
