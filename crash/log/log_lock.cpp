#include "crash/log/log_lock.h"

#include "crash/ground/held_locks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kWaitMilliseconds = 10000;
constexpr int kStepMilliseconds = 5;

} // namespace

namespace {
void closeLockFile(void*, std::intptr_t file) {
    close(static_cast<int>(file)); // closing releases the lock
}
} // namespace

TLogLock::~TLogLock() {
    if (File_ < 0) return;
    ForgetHeldLock();
    closeLockFile(nullptr, File_);
}

bool TLogLock::Lock(const std::string& logFileName, std::string& error) {
    const std::string name = logFileName + ".lock";
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(logFileName).parent_path(), ignored);
    // Any program that may write the log may open its lock: the lock file gets the log's
    // usual permissions, and a link planted in its place is not followed.
    File_ = open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (File_ < 0) {
        error = "Cannot open \"" + name + "\": " + std::strerror(errno);
        return false;
    }
    for (int waited = 0;; waited += kStepMilliseconds) {
        if (flock(File_, LOCK_EX | LOCK_NB) == 0) {
            NoteHeldLock(nullptr, File_, &closeLockFile);
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kWaitMilliseconds) break;
        const timespec step{0, kStepMilliseconds * 1000000L};
        nanosleep(&step, nullptr);
    }
    error = "Cannot lock \"" + name + "\": " + std::strerror(errno);
    close(File_);
    File_ = -1;
    return false;
}
