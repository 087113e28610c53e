/*
 * Copies text to the X11 clipboard by starting xclip in a new session with a pipe as its standard
 * input, writing the UTF-8 text into the pipe and waiting for xclip to exit. Only the xcb platform
 * is tried. Success needs every byte written and an exit status of zero.
 */
#include "crash/gui/clipboard_keeper.h"

#include <QGuiApplication>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool KeepClipboardText(const QString& text) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    int input[2];
    // Close-on-exec keeps both pipe ends out of the helper; only the read end reaches it, through
    // the dup2 onto its standard input.
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    }
    // A session of its own: the helper stays when the program's group is ended.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char program[] = "xclip";
    char selection[] = "-selection";
    char clipboard[] = "clipboard";
    char in[] = "-in";
    char* arguments[] = {program, selection, clipboard, in, nullptr};
    pid_t helper = -1;
    const int failed = posix_spawnp(&helper, program, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its read end, so once the write end is closed xclip sees the end of its
    // input.
    close(input[0]);
    if (devNull >= 0) close(devNull);
    if (failed != 0) {
        close(input[1]);
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A helper that died early must not end the program with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const bool written = writeAll(input[1], bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Closing the write end tells xclip that the text is complete, and it must happen before the
    // wait below.
    close(input[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    // xclip leaves a child of its own to serve the clipboard and ends once it has the text.
    int status = 0;
    // Retried when a signal interrupts the wait.
    while (waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
