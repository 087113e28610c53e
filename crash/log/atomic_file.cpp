/*
 * Replaces a file by writing a temporary named after the target and the writer's process id,
 * flushing it, renaming it over the target and then flushing the folder. Before each write,
 * temporaries of the same target left by processes that no longer exist are deleted. On every
 * failure the temporary is removed, errno is restored for fail, and error names the step and the
 * system's reason.
 */
#include "crash/log/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No slash means the current folder, and a slash at position 0 means the root, so "/a.log" gives
// "/" and "logs/a.log" gives "logs".
std::string folderOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string temporaryName(const std::string& fileName, pid_t pid) {
    return fileName + "." + std::to_string(pid) + ".tmp";
}

// A writer killed before its rename leaves its temporary file; it is removed once its
// process is gone.
void removeAbandonedTemporaries(const std::string& fileName) {
    const std::string folder = folderOf(fileName);
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is the prefix;
    // for "logs/a.log" the prefix is "a.log.".
    const std::string prefix = fileName.substr(fileName.rfind('/') + 1) + ".";
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // The name must be the prefix, at least one character, then ".tmp": "a.log.1234.tmp"
        // yields the digits "1234".
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            !name.ends_with(".tmp"))
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // kill with signal 0 only checks that the process exists; ESRCH means it is gone, and this
        // process's own temporary is never touched.
        if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + name).c_str());
    }
    closedir(directory);
}

bool fail(std::string& error, const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool WriteWhole(int file, std::string_view content) {
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t step = write(file, content.data() + written, content.size() - written);
        // An interrupted write is retried; a write of zero bytes becomes EIO, so the caller's
        // message still has a reason.
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            if (step == 0) errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    return true;
}

bool WriteFileAtomically(const std::string& fileName, std::string_view content, std::string& error) {
    std::error_code ignored;
    std::filesystem::create_directories(folderOf(fileName), ignored);
    removeAbandonedTemporaries(fileName);

    // The new file keeps the old one's permissions.
    mode_t mode = 0644;
    struct stat existing {};
    if (stat(fileName.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return fail(error, "Cannot write \"" + fileName + "\"");
        }
        mode = existing.st_mode & 07777;
    }
    const std::string temporary = temporaryName(fileName, getpid());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (file < 0) return fail(error, "Cannot create \"" + temporary + "\"");
    if (!WriteWhole(file, content)) {
        // close and unlink may overwrite errno, so the write's reason is kept for fail.
        const int reason = errno;
        close(file);
        unlink(temporary.c_str());
        errno = reason;
        return fail(error, "Cannot write \"" + temporary + "\"");
    }
    if (fsync(file) != 0 || close(file) != 0) {
        const int reason = errno;
        unlink(temporary.c_str());
        errno = reason;
        return fail(error, "Cannot write \"" + temporary + "\"");
    }
    if (rename(temporary.c_str(), fileName.c_str()) != 0) {
        const int reason = errno;
        unlink(temporary.c_str());
        errno = reason;
        return fail(error, "Cannot replace \"" + fileName + "\"");
    }
    // The rename itself reaches the disk with the folder.
    if (const int folder = open(folderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
