#include "crash/log/log_file.h"

#include "crash/log/atomic_file.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr std::string_view kReportEnd = "\r\n\r\n\r\n";     // after a report's last line
constexpr std::string_view kSeparator = "\r\n\r\n\r\n\r\n"; // a report's last line end and kReportEnd
// The top of a table row: what every report has and other text seldom does.
constexpr std::string_view kTableTop = "-\r\n|";

// Every lone CR and lone LF becomes CR LF.
std::string repairLineEnds(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            repaired += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            repaired += "\r\n";
        } else {
            repaired += text[i];
        }
    }
    return repaired;
}

// A report's text without the line ends after its last line, then the report end.
std::string storedForm(std::string_view report) {
    while (report.ends_with(kCrLf))
        report.remove_suffix(kCrLf.size());
    return std::string(report) + std::string(kReportEnd);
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
    std::ifstream file(fileName, std::ios::binary);
    std::ostringstream content;
    if (S_ISDIR(info.st_mode) || !file || !(content << file.rdbuf()) || file.bad()) {
        // An empty file makes the stream report a failure, and it is a log without reports.
        if (!S_ISDIR(info.st_mode) && file && info.st_size == 0) {
            Readable_ = true;
            return true;
        }
        Error_ = "Cannot read \"" + fileName + "\"";
        return false;
    }
    return ReadText(content.str());
}

bool TLogFile::ReadText(std::string_view content) {
    Reports_.clear();
    Readable_ = false;
    std::string text(content);
    if (!text.ends_with(kReportEnd)) text += kReportEnd;
    text = repairLineEnds(text);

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
    std::string text;
    for (const std::string& report : Reports_)
        text += report + std::string(kCrLf);
    return text;
}

bool TLogFile::Write() {
    if (!Readable_) {
        if (Error_.empty()) Error_ = "\"" + FileName_ + "\" was not read";
        return false;
    }
    return WriteFileAtomically(FileName_, Text(), Error_);
}
