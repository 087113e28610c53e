#pragma once

// The log file of reports: reports one after another, separated by four line ends.
//   crash/log/log_file.h: TLogFile.
// A log file that exists but cannot be read is never written over: the reports in it
// would be lost. Writing replaces the file atomically, so that a crash or a kill during
// the write leaves the reports stored before.

#include "crash/report/general_section.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLogFile {
public:
    // Reads the file when it exists. False when it exists but cannot be read, or holds text
    // but no report (it is not a log file); Error() says why and Write() refuses.
    bool Open(const std::string& fileName);
    // Reads the reports of a log's whole text, as Open does with the file's: lone CR and
    // LF become CR LF, the text is split at runs of four line ends, and only pieces with a
    // table count as reports. False when the text holds something but no report.
    bool ReadText(std::string_view text);

    const std::string& FileName() const { return FileName_; }
    const std::string& Error() const { return Error_; }
    bool Readable() const { return Readable_; }

    std::size_t Count() const { return Reports_.size(); }
    // A stored report: its text and the line ends that separate it from the next.
    const std::string& Report(std::size_t index) const { return Reports_[index]; }

    // Drops the oldest reports so that, with the new one, maxReports remain (at least one).
    void Add(std::string_view reportText, int maxReports);
    void Delete(std::size_t index);
    // Puts a new text in place of a stored report.
    void Replace(std::size_t index, std::string_view reportText);

    // The index of the report whose item holds value (compared as the item writes it), -1
    // when none. An item is named by its number ("2.7") or by what it is; a report without
    // the item never matches.
    int FindByItem(std::string_view number, std::string_view value) const;
    int FindByItem(const TDadeviItemName& item, std::string_view value) const;
    std::optional<std::string> ReadItem(std::size_t index, std::string_view number) const;
    std::optional<std::string> ReadItem(std::size_t index, const TDadeviItemName& item) const;
    bool WriteItem(std::size_t index, std::string_view number, std::string_view value);
    bool WriteItem(std::size_t index, const TDadeviItemName& item, std::string_view value);

    // The whole log as the file holds it.
    std::string Text() const;

    // Writes the file (atomically). False with Error() when it failed or the file was not
    // readable when opened.
    bool Write();
    // The same with the whole text already made (Text()).
    bool Write(std::string_view text);

private:
    std::string FileName_;
    std::string Error_;
    bool Readable_ = false;
    std::vector<std::string> Reports_;
};
