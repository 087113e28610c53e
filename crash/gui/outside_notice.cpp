#include "crash/gui/outside_notice.h"

#include "crash/dispatch/reporter_state.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kNoticeProgram[] = "dadevi-notice";

} // namespace

std::string NoticeProgramPath() {
    if (const char* named = std::getenv("DADEVI_NOTICE_PROGRAM")) return named;
    std::string path = Reporter().ProgramFile;
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) {
        path.resize(slash + 1);
        path += kNoticeProgram;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return kNoticeProgram;
}

bool ShowNoticeOutside(const std::string& caption, const std::string& message) {
    const std::string program = NoticeProgramPath();
    if (program.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A session of its own: the notice stays when the program's group is ended.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // An argument may not hold a NUL, nor pass 128 KiB: a longer message is cut, at the start of
    // a character (the box shows its beginning anyway; the whole report is in the log).
    std::string captionArgument = caption.c_str(), messageArgument = message.c_str();
    constexpr std::size_t kLongestArgument = 32 * 1024;
    if (messageArgument.size() > kLongestArgument) {
        std::size_t cut = kLongestArgument;
        while (cut > 0 && (static_cast<unsigned char>(messageArgument[cut]) & 0xC0) == 0x80)
            --cut;
        messageArgument.resize(cut);
        messageArgument += "\u2026";
    }
    std::string programArgument = program;
    char* arguments[] = {programArgument.data(), captionArgument.data(), messageArgument.data(), nullptr};
    pid_t helper = -1;
    const int failed = posix_spawnp(&helper, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0;
}
