#include "crash/log/log_file.h"

#include "crash/ground/file_contents.h"
#include "crash/ground/held_locks.h"
#include "crash/ground/untracked_allocations.h"
#include "crash/log/atomic_file.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kReportEnd = "\r\n\r\n\r\n";     // after a report's last line
constexpr std::string_view kSeparator = "\r\n\r\n\r\n\r\n"; // a report's last line end and kReportEnd
// The top of a table row: what every report has and other text seldom does.
constexpr std::string_view kTableTop = "-\r\n|";

// Every lone CR and lone LF becomes CR LF. A log this program wrote has none: it is then
// taken whole, and otherwise copied a run at a time up to each line end.
std::string repairLineEnds(std::string text) {
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    const auto lengthOfEnd = [&text](std::size_t at) {
        return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    };
    std::size_t at = 0;
    for (; at < text.size(); ++at)
        if (isLineEnd(text[at])) {
            if (lengthOfEnd(at) == 1) break;
            ++at;
        }
    if (at >= text.size()) return text;
    std::string repaired;
    repaired.reserve(text.size() + text.size() / 32);
    repaired.append(text, 0, at);
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        repaired.append(text, at, end - at);
        if (end == text.size()) break;
        repaired += "\r\n";
        at = end + lengthOfEnd(end);
    }
    return repaired;
}

// A report's text without the line ends after its last line, then the report end.
std::string storedForm(std::string_view report) {
    while (report.ends_with(kCrLf))
        report.remove_suffix(kCrLf.size());
    return std::string(report) + std::string(kReportEnd);
}

// The reports of the log this process wrote last, while the file is still the one it wrote
// (same file, size and time): the next report run then need not read back and split the
// whole log it has just written. Another program's write replaces the file and is read.
struct TWrittenLog {
    std::string FileName;
    struct stat Info {};
    std::vector<std::string> Reports;
};

std::mutex writtenLogLock;

TWrittenLog& writtenLog() {
    static TWrittenLog* written = [] {
        const TUntrackedAllocations kept; // kept to the end of the process on purpose
        return new TWrittenLog;
    }();
    return *written;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool takeWrittenLog(const std::string& fileName, const struct stat& info, std::vector<std::string>& reports) {
    const TRecoverableLock guard(writtenLogLock);
    const TWrittenLog& written = writtenLog();
    if (written.FileName != fileName || !sameFile(written.Info, info)) return false;
    reports = written.Reports;
    return true;
}

// Noted under the log's lock, right after the write; a file of another size is not the one
// just written (a program that ignored the lock got in between) and is not noted.
void noteWrittenLog(const std::string& fileName, std::size_t size, const std::vector<std::string>& reports) {
    const TRecoverableLock guard(writtenLogLock);
    const TUntrackedAllocations kept;
    TWrittenLog& written = writtenLog();
    if (stat(fileName.c_str(), &written.Info) != 0 ||
        static_cast<std::size_t>(written.Info.st_size) != size) {
        written.FileName.clear();
        written.Reports.clear();
        return;
    }
    written.FileName = fileName;
    written.Reports = reports;
}

} // namespace

bool TLogFile::Open(const std::string& fileName) {
    FileName_ = fileName;
    Error_.clear();
    Reports_.clear();
    Readable_ = false;

    struct stat info {};
    if (stat(fileName.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            Readable_ = true; // a new log
            return true;
        }
        Error_ = "Cannot read \"" + fileName + "\": " + std::strerror(errno);
        return false;
    }
    // A pipe or a device would hold the reading for ever, or never end.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        Error_ = "\"" + fileName + "\" is no file: it is not a log file";
        return false;
    }
    // Opened even when the reports written last are still the file's: a file this user may
    // no longer read is not written over.
    const int file = S_ISDIR(info.st_mode) ? -1 : open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0 && fstat(file, &info) == 0 && takeWrittenLog(fileName, info, Reports_)) {
        close(file);
        Readable_ = true;
        return true;
    }
    const std::optional<std::string> content = file >= 0 ? ReadOpenFile(file) : std::nullopt;
    if (file >= 0) close(file);
    if (!content) {
        Error_ = "Cannot read \"" + fileName + "\"";
        return false;
    }
    if (content->empty()) {
        Readable_ = true; // a log without reports
        return true;
    }
    return ReadText(*content);
}

bool TLogFile::ReadText(std::string_view content) {
    Reports_.clear();
    Readable_ = false;
    std::string text(content);
    if (!text.ends_with(kReportEnd)) text += kReportEnd;
    text = repairLineEnds(std::move(text));

    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(kSeparator, at);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece = std::string_view(text).substr(at, end - at);
        // The last piece keeps the line ends of a file that ended without a report end.
        if (piece.find(kTableTop) != std::string_view::npos) Reports_.push_back(storedForm(piece));
        // A longer run of line ends belongs to the separator.
        at = end + kSeparator.size();
        while (at < text.size() && text.compare(at, kCrLf.size(), kCrLf) == 0)
            at += kCrLf.size();
    }
    if (Reports_.empty() && text.find_first_not_of("\r\n") != std::string::npos) {
        Error_ = "\"" + FileName_ + "\" holds no report: it is not a log file";
        return false;
    }
    Readable_ = true;
    return true;
}

void TLogFile::Add(std::string_view reportText, int maxReports) {
    const std::size_t keep = maxReports < 1 ? 0 : static_cast<std::size_t>(maxReports - 1);
    if (Reports_.size() > keep) Reports_.erase(Reports_.begin(), Reports_.end() - keep);
    Reports_.push_back(storedForm(reportText));
}

void TLogFile::Delete(std::size_t index) {
    if (index < Reports_.size()) Reports_.erase(Reports_.begin() + index);
}

void TLogFile::Replace(std::size_t index, std::string_view reportText) {
    if (index < Reports_.size()) Reports_[index] = storedForm(reportText);
}

int TLogFile::FindByItem(std::string_view number, std::string_view value) const {
    const std::string written = EncodeItemValue(value);
    for (std::size_t i = 0; i < Reports_.size(); ++i)
        if (::ReadItem(Reports_[i], number) == written) return static_cast<int>(i);
    return -1;
}

int TLogFile::FindByItem(const TDadeviItemName& item, std::string_view value) const {
    const std::string written = EncodeItemValue(value);
    for (std::size_t i = 0; i < Reports_.size(); ++i)
        if (::ReadItem(Reports_[i], item) == written) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> TLogFile::ReadItem(std::size_t index, std::string_view number) const {
    if (index >= Reports_.size()) return std::nullopt;
    return ::ReadItem(Reports_[index], number);
}

std::optional<std::string> TLogFile::ReadItem(std::size_t index, const TDadeviItemName& item) const {
    if (index >= Reports_.size()) return std::nullopt;
    return ::ReadItem(Reports_[index], item);
}

bool TLogFile::WriteItem(std::size_t index, std::string_view number, std::string_view value) {
    return index < Reports_.size() && ::WriteItem(Reports_[index], number, value);
}

bool TLogFile::WriteItem(std::size_t index, const TDadeviItemName& item, std::string_view value) {
    return index < Reports_.size() && ::WriteItem(Reports_[index], item, value);
}

std::string TLogFile::Text() const {
    std::size_t size = 0;
    for (const std::string& report : Reports_)
        size += report.size() + kCrLf.size();
    std::string text;
    text.reserve(size);
    for (const std::string& report : Reports_)
        text.append(report).append(kCrLf);
    return text;
}

bool TLogFile::Write() {
    return Write(Text());
}

bool TLogFile::Write(std::string_view text) {
    if (!Readable_) {
        if (Error_.empty()) Error_ = "\"" + FileName_ + "\" was not read";
        return false;
    }
    if (!WriteFileAtomically(FileName_, text, Error_)) return false;
    noteWrittenLog(FileName_, text.size(), Reports_);
    return true;
}
