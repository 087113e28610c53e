/*
 * Completes short crash reports that an earlier run left in the log. It acts only when a marker
 * file sits beside the log. It then takes the log lock, opens the log, and picks each report whose
 * status item still reads as unresolved. For each one it parses the call stack rows (raw address,
 * file, offset) and resolves them against the same files as mapped in this process. It renders the
 * result as a full call stack table in place of the old section, then recomputes the report id and
 * sets the status to resolved. The log is written back only when a report changed, and the marker
 * is removed unless that write fails.
 */
#include "crash/log/unresolved_reports.h"

#include "crash/log/log_file.h"
#include "crash/log/log_lock.h"
#include "crash/report/call_stack_table.h"
#include "crash/report/log_item.h"
#include "crash/report/report_id.h"
#include "crash/report/report_items.h"
#include "crash/report/text_table.h"
#include "crash/symbols/resolve.h"
#include "crash/trace/memory_map.h"

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// The lowest address each file is mapped at in this process.
std::map<std::string, std::uintptr_t> mappedFiles() {
    std::map<std::string, std::uintptr_t> files;
    // An unreadable maps file leaves the map empty, so no row is resolved and every row keeps only
    // its raw address.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Mappings without a path, such as anonymous memory, leave mapping.Path null and are
        // skipped.
        TMapsLine mapping;
        // Lines come in address order: the first of a file is its lowest.
        if (ParseMapsLine(line.data(), line.size(), mapping) && mapping.Path)
            files.emplace(std::string(mapping.Path, mapping.PathLength), mapping.Begin);
    }
    return files;
}

// One parsed row of a short report: the raw return address plus the module file and the offset in
// it. File stays empty for an address that lies in no file.
struct TUnresolvedRow {
    std::uintptr_t Address = 0;
    std::string File;
    std::uintptr_t Offset = 0;
};

// "|ADDRESS|FILE+OFFSET|": a row of a short report's call stack.
bool parseRow(std::string_view line, TUnresolvedRow& row) {
    // The layout is fixed: '|' at 0, sixteen hex digits at 1 to 16, '|' at 17, then FILE+OFFSET
    // and a final '|'. For example "|00007f0000001234|/lib/x.so+1a2b|" gives Address
    // 0x7f0000001234, File "/lib/x.so" and Offset 0x1a2b.
    if (line.size() < 19 || line[0] != '|' || line[17] != '|' || line.back() != '|') return false;
    try {
        row.Address = std::stoull(std::string(line.substr(1, 16)), nullptr, 16);
        const std::string_view rest = line.substr(18, line.size() - 19);
        // rfind means a '+' inside the path stays part of File; only the last one separates the
        // offset.
        const std::size_t plus = rest.rfind('+');
        if (plus == std::string_view::npos) return true; // in no file
        row.File = std::string(rest.substr(0, plus));
        row.Offset = std::stoull(std::string(rest.substr(plus + 1)), nullptr, 16);
        return true;
    } catch (const std::exception&) {
        // stoull throws on a field that is not hex or does not fit, and the line is then treated
        // as no row at all.
        return false;
    }
}

// The short report's call stack section, from its title to its last line; npos when the
// report has none.
struct TSection {
    // Begin points at the title text, just after the CR LF that the search needed. End points at
    // the CR LF that ends the section's last line, so replacing [Begin, End) keeps that line break
    // and the blank line after it.
    std::size_t Begin = std::string::npos;
    std::size_t End = std::string::npos;
    // Taken from the row that names the raising thread; stays 0 when no such row is found.
    pid_t ThreadId = 0;
    std::vector<TUnresolvedRow> Rows;
};

// The title is searched with CR LF on both sides, so it matches only as a whole line. The section
// then runs to the first empty line, or to the last line that still ends in CR LF.
TSection findSection(const std::string& report, const TDadeviReportSettings& settings) {
    TSection section;
    const std::string crlf(kCrLf);
    const std::string title = crlf + std::string(settings.Text(txCallStackTitle)) + ":" + crlf;
    const std::size_t at = report.find(title);
    if (at == std::string::npos) return section;
    const std::string threadRow = "|*" + std::string(settings.Text(txExceptionThread)) + ": " +
                                  std::string(settings.Text(txThreadId)) + "=";
    std::size_t lineStart = at + title.size();
    std::size_t end = std::string::npos;
    while (lineStart < report.size()) {
        const std::size_t lineEnd = report.find(crlf, lineStart);
        if (lineEnd == std::string::npos || lineEnd == lineStart) break;
        const std::string_view line(report.data() + lineStart, lineEnd - lineStart);
        TUnresolvedRow row;
        // A line that is neither the thread row nor a stack row (a heading or a rule line, for
        // instance) is not kept. It still extends the section, so it is replaced along with the
        // rows.
        if (line.starts_with(threadRow))
            section.ThreadId =
                static_cast<pid_t>(std::atoi(std::string(line.substr(threadRow.size())).c_str()));
        else if (parseRow(line, row))
            section.Rows.push_back(row);
        end = lineEnd;
        lineStart = lineEnd + crlf.size();
    }
    // end stays npos only when the title is followed at once by an empty line or by text without a
    // line end. Begin then stays npos and the caller skips the report.
    if (end == std::string::npos) return section;
    section.Begin = at + crlf.size();
    section.End = end;
    return section;
}

TDadeviStackList resolveRows(const TSection& section, TDadeviModulesList& modules,
                             const std::map<std::string, std::uintptr_t>& files) {
    // Every entry belongs to the raising thread, and only the first one is flagged FirstEntry.
    TDadeviStackList stack;
    for (const TUnresolvedRow& row : section.Rows) {
        TDadeviStackEntry entry;
        entry.ThreadId = section.ThreadId;
        entry.RaisingThread = true;
        entry.FirstEntry = stack.empty();
        const auto file = files.find(row.File);
        if (file != files.end()) {
            // Where this process has the same file: its code there is the code of the crash.
            entry.Address = file->second + row.Offset;
            // The lookup uses this process's address of the same code: the file's lowest mapping
            // plus the row's offset. A file mapped at 0x7f0000000000 with offset 0x1a2b is looked
            // up at 0x7f0000001a2b.
            ResolveAddress(modules, entry);
        }
        // The address is set back to the crashed run's value after resolving, so the table shows
        // the original return address beside whatever ResolveAddress found. Rows in no file, or in
        // a file this process has not mapped, keep only that address.
        entry.Address = row.Address;
        stack.push_back(std::move(entry));
    }
    return stack;
}

} // namespace

std::string UnresolvedMarkerOf(const std::string& logFileName) {
    // The marker path is the log path plus a suffix; an empty log name would yield a bare relative
    // name.
    return logFileName + ".unresolved";
}

bool CompleteUnresolvedReports(const std::string& logFileName, const TDadeviReportSettings& settings,
                               TDadeviModulesList& modules) {
    const std::string marker = UnresolvedMarkerOf(logFileName);
    // Without the marker, no lock is taken and no log is opened, so an ordinary start costs a
    // single access call.
    if (logFileName.empty() || access(marker.c_str(), F_OK) != 0) return false;
    std::string error;
    TLogLock lock;
    if (!lock.Lock(logFileName, error)) return false; // the marker stays: another start tries again
    TLogFile log;
    // A log that cannot be opened also leaves the marker for a later start.
    if (!log.Open(logFileName)) return false;
    // Read once and shared by all reports of the log.
    const std::map<std::string, std::uintptr_t> files = mappedFiles();
    bool changed = false;
    const TDadeviItemName statusItem = GeneralItemName(giStatus, settings.Texts);
    for (std::size_t i = 0; i < log.Count(); ++i) {
        std::string report = log.Report(i);
        // A report without a status item reads as "" and never matches. Only reports still marked
        // unresolved are rewritten, so resolved ones are left alone on later starts.
        if (ReadItem(report, statusItem).value_or("") != kDadeviUnresolvedStatus) continue;
        const TSection section = findSection(report, settings);
        if (section.Begin == std::string::npos) continue;
        const TDadeviStackList stack = resolveRows(section, modules, files);
        TDadeviThreadDescription thread;
        thread.ThreadId = section.ThreadId;
        // The single thread description gives the table the raising thread's id.
        std::string table = CallStackTable(stack, section.ThreadId, {thread}, settings);
        // The replaced range ends before the section's last line break, which stays in the report,
        // so the table's own trailing CR LFs are cut to avoid doubling it.
        while (table.ends_with(kCrLf))
            table.resize(table.size() - kCrLf.size());
        // The text is replaced while Begin and End still match it; the item writes that follow can
        // change lengths elsewhere in the report.
        report.replace(section.Begin, section.End - section.Begin, table);
        const std::string type = ReadItem(report, GeneralItemName(giType, settings.Texts)).value_or("");
        // The id is recomputed from the report's type and the newly resolved stack.
        WriteItem(report, GeneralItemName(giId, settings.Texts), ComputeReportId(type, stack));
        WriteItem(report, statusItem, kDadeviResolvedStatus);
        log.Replace(i, report);
        changed = true;
    }
    // A failed write returns before unlink, so the marker stays and the next start tries again.
    if (changed && !log.Write()) return false;
    // Also reached when no report needed work: the marker is removed and false is returned.
    unlink(marker.c_str());
    return changed;
}
