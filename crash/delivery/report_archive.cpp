/*
 * Collects a delivery's files, leaves out the ones that are missing or unreadable, and zips the
 * rest into the job's archive, which then becomes the only file to send. The list comes from
 * filesOfTheArchive, and the attached-files event handlers may change it before each file is
 * checked. Unreadable files are named in an extra note entry, written beside the archive and
 * deleted once the archive is written. SplitList and NameOfItsOwn are small text helpers used here
 * and by KeepFailedArchive.
 */
#include "crash/delivery/report_archive.h"

#include "crash/delivery/archive.h"
#include "crash/ground/file_contents.h"
#include "crash/log/delivery_files.h"
#include "crash/report/report_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <sys/stat.h>

namespace {

// An empty name is false without calling stat. Folders, devices and missing paths are also false,
// so such entries are later skipped without a message.
bool isFile(const std::string& name) {
    struct stat status {};
    return !name.empty() && stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The order gives the archive's entry order: extra files, log copy, screenshot, last HTML page,
// XML copy. Only the HTML page is checked for existence here; BuildReportArchive checks the others
// with isFile.
std::vector<std::string> filesOfTheArchive(const TDeliveryJob& job, bool withoutLogCopy) {
    std::vector<std::string> files = SplitList(job.Options.ExtraFiles, ";");
    if (!withoutLogCopy) files.push_back(job.Files.LogCopy);
    if (job.AttachScreenshot && job.Settings.SendFlag(sfSendScreenshot))
        files.push_back(job.Files.Screenshot);
    if (isFile(job.Files.LastHtmlPage)) files.push_back(job.Files.LastHtmlPage);
    if (job.Settings.SendFlag(sfSendXmlCopy)) files.push_back(job.Files.XmlCopy);
    return files;
}

// 0 when the whole file can be read, else the reason. Read to its end: some files open and
// fail only at the first read (/proc/self/mem).
int unreadable(const std::string& file) {
    errno = 0;
    if (ReadFileContents(file)) return 0;
    return errno != 0 ? errno : EIO;
}

// A note in the archive naming the files left out and why.
TArchiveEntry skippedNote(const TDeliveryJob& job, const std::vector<std::string>& skipped) {
    std::string text = "These files could not be read and are not in the archive:\r\n";
    for (const std::string& line : skipped)
        text += line + "\r\n";
    const std::string file = job.Files.Archive + ".skipped.txt";
    std::string error;
    WritePrivateFile(file, text, error);
    return {file, "SkippedFiles.txt"};
}

} // namespace

// Example: "BugReport.zip" gives "BugReport-YYYYMMDD-HHMMSS-XXXX.zip" in UTC. With no dot the mark
// goes at the end. The dot is searched for from the right, so "a.tar.gz" keeps only ".gz" as its
// extension.
std::string NameOfItsOwn(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char mark[40];
    std::strftime(mark, sizeof mark, "-%Y%m%d-%H%M%S-", &parts);
    std::random_device random;
    char digits[8];
    // Only the low 16 bits are kept, so %04X always gives exactly four zero-padded hex digits.
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(random() & 0xFFFF));
    return stem + mark + digits + extension;
}

// Example: "a; b;;c " with ";" gives "a", "b", "c". The empty item between the two separators and
// the spaces are dropped.
std::vector<std::string> SplitList(std::string_view list, std::string_view separators) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // The <= lets a trailing separator or an empty list run once with an empty item, which is
    // dropped. start then moves past the end, and the loop stops.
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(separators, start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        start = end + 1;
    }
    return items;
}

std::string BuildReportArchive(TDeliveryJob& job, bool withoutLogCopy) {
    // Cleared first, so a job whose archive cannot be built sends no files rather than the ones
    // from an earlier call.
    job.FilesToSend.clear();
    std::vector<std::string> skipped;
    std::vector<std::string> files = filesOfTheArchive(job, withoutLogCopy);
    TEventDelivery events{job.Record, job.RunInRaisingThread};
    // Handlers may add or remove names here. Everything after this works on the list they leave.
    DeliverAttachedFilesRequest(events, files);
    std::vector<TArchiveEntry> entries;
    for (const std::string& file : files) {
        if (!isFile(file)) continue;
        // A file this program may not read (another user's, a file of /proc) is left out, and
        // the archive says so; the others still go.
        if (const int reason = unreadable(file); reason != 0) {
            const std::string note = file + ": " + std::strerror(reason);
            std::fprintf(stderr, "Not in the archive: %s\n", note.c_str());
            skipped.push_back(note);
            continue;
        }
        entries.push_back(
            {file, AttachmentName(FileNameOf(file), job.Settings, job.ComputerName, job.ExceptionTime)});
    }
    // Any archive from an earlier call is deleted before the checks, so an early return leaves no
    // old archive behind.
    std::remove(job.Files.Archive.c_str());
    if (entries.empty() || job.Files.Archive.empty()) return {};
    // The note is added only after the empty check, so a job in which every file was unreadable
    // makes no archive at all.
    if (!skipped.empty()) entries.push_back(skippedNote(job, skipped));
    std::string error;
    const bool written = WriteArchive(job.Files.Archive, entries, job.Options.ArchivePassword, error);
    // The note is the last entry only when something was skipped, so back() is the note file
    // written beside the archive.
    if (!skipped.empty()) std::remove(entries.back().File.c_str());
    if (!written) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    job.FilesToSend = {job.Files.Archive};
    return job.Files.Archive;
}
