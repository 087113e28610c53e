/*
 * Chooses and writes the files gathered for a report delivery, in a folder only the effective user
 * can enter. TemporaryFolder finds or makes that folder, DeliveryFileNames places the five
 * delivery files in it, WritePrivateFile and WriteLogCopy create them with mode 0600, and
 * DeleteDeliveryFiles removes whichever names are set.
 */
#include "crash/log/delivery_files.h"

#include "crash/ground/held_locks.h"

#include "crash/log/atomic_file.h"
#include "crash/log/log_file_name.h"
#include "crash/report/report_format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow a link, so a symbolic link to a folder never counts; the group and other
// bits must all be clear.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// A folder of this user's own; an older one of his that others could enter is closed to them.
bool makePrivateFolder(const std::string& path) {
    // An existing path is accepted only if the final check finds it private; chmod is tried only
    // on a folder this user owns.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 077) != 0)
        chmod(path.c_str(), 0700);
    return isPrivateFolder(path);
}

std::string baseFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* folder = std::getenv(variable); folder != nullptr && *folder != '\0') {
            std::string name = folder;
            // Trailing slashes are dropped but a lone "/" is kept, so "/tmp/run//" becomes
            // "/tmp/run".
            while (name.size() > 1 && name.back() == '/')
                name.pop_back();
            return name;
        }
    return "/tmp";
}

} // namespace

std::string TemporaryFolder() {
    const std::string base = baseFolder();
    const std::string named = base + "/DadeviLog-" + std::to_string(geteuid());
    // The fixed name is tried first; when it exists but is not private, for instance another
    // user's, a random mkdtemp folder is used instead.
    if (makePrivateFolder(named)) return named + "/";
    // Kept for the process's life, so that the files of one delivery stay together.
    static std::mutex guard;
    static std::string unguessable;
    const TRecoverableLock lock(guard);
    // The cached folder is reused while it is still private; an empty result means neither folder
    // could be had.
    if (!unguessable.empty() && isPrivateFolder(unguessable)) return unguessable + "/";
    std::string pattern = named + "-XXXXXX";
    unguessable = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    return unguessable.empty() ? std::string() : unguessable + "/";
}

TDadeviDeliveryFiles DeliveryFileNames(std::string_view logFileName) {
    std::string folder = TemporaryFolder();
    if (folder.empty()) return {};
    const std::string logName = FileNameOf(logFileName);
    // A log kept in the temporary folder itself would be the log copy, and deleting the
    // delivery files would delete the log: the files then go to a folder of their own.
    std::error_code error;
    // weakly_canonical resolves links and dot segments in the parts that exist, so two spellings
    // of one path compare equal.
    const auto copy = std::filesystem::weakly_canonical(folder + logName, error);
    if (!error && copy == std::filesystem::weakly_canonical(std::string(logFileName), error)) {
        folder += "DadeviDelivery/";
        if (!makePrivateFolder(folder.substr(0, folder.size() - 1))) return {};
    }
    return {folder + logName, folder + "Screenshot.png", folder + "LastHTMLPage.html",
            folder + ChangeFileExtension(logName, ".xml"), folder + "BugReport.zip"};
}

std::string AttachmentName(std::string_view fileName, const TDadeviReportSettings& settings,
                           std::string_view computerName, std::time_t exceptionTime) {
    // Each chosen part is inserted before the extension with "__", so "Log.xml" with computer name
    // PC1 gives "Log__PC1.xml".
    const std::string stem = ChangeFileExtension(fileName, "");
    const std::string extension = std::string(fileName.substr(stem.size()));
    std::string name = stem;
    if (settings.SendFlag(sfComputerInAttachmentNames)) name += "__" + SafeFileNamePart(computerName);
    if (settings.SendFlag(sfTimeInAttachmentNames)) {
        std::tm local{};
        char stamp[32] = {};
        // If localtime_r fails the stamp stays empty and only "__" is added.
        if (localtime_r(&exceptionTime, &local) != nullptr)
            std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
        name += std::string("__") + stamp;
    }
    return name + extension;
}

bool WriteLogCopy(const std::string& fileName, std::string_view text, bool wholeLog) {
    std::string content(text);
    // A partial log is ended with three CRLF line breaks; the error text is discarded and only
    // success is returned.
    if (!wholeLog) content += "\r\n\r\n\r\n";
    std::string ignored;
    return WritePrivateFile(fileName, content, ignored);
}

bool WritePrivateFile(const std::string& fileName, std::string_view content, std::string& error) {
    const auto failed = [&](const char* what) {
        error = std::string(what) + " \"" + fileName + "\": " + std::strerror(errno);
        return false;
    };
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL with O_NOFOLLOW makes open fail on any existing entry, a symbolic link included, so
    // an existing name is unlinked and creation is tried once more.
    int file = open(fileName.c_str(), kFlags, 0600);
    // unlink removes a link itself, never what it points to.
    if (file < 0 && errno == EEXIST && unlink(fileName.c_str()) == 0)
        file = open(fileName.c_str(), kFlags, 0600);
    if (file < 0) return failed("Cannot create");
    // The mode given to open is narrowed by the umask, never widened; this makes it exact.
    fchmod(file, 0600);
    if (!WriteWhole(file, content)) {
        const int reason = errno;
        close(file);
        unlink(fileName.c_str());
        errno = reason;
        return failed("Cannot write");
    }
    if (close(file) != 0) {
        const int reason = errno;
        unlink(fileName.c_str());
        errno = reason;
        return failed("Cannot write");
    }
    return true;
}

void DeleteDeliveryFiles(const TDadeviDeliveryFiles& files) {
    // Empty names are skipped and removal errors ignored, so a partly filled set can be passed.
    for (const std::string* name :
         {&files.LogCopy, &files.Screenshot, &files.LastHtmlPage, &files.XmlCopy, &files.Archive})
        if (!name->empty()) std::remove(name->c_str());
}
