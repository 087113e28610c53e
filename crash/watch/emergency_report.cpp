/*
 * Builds a crash report in fixed static buffers and appends it to a log file with raw system
 * calls. PrepareEmergencyReport must run first and does every allocation: it builds the header
 * with three slots, the call stack title and the thread row, allocates the trace, and publishes
 * them through gPrepared. WriteEmergencyReport then reads that snapshot, captures the fault
 * thread's return addresses, reads /proc/self/maps into gMaps, assembles gOutput through TOutput
 * and writes it in one pass. It then creates the marker file and prints a line to standard error.
 */
#include "crash/watch/emergency_report.h"

#include "crash/log/unresolved_reports.h"
#include "crash/report/general_section.h"
#include "crash/report/log_item.h"
#include "crash/report/text_table.h"
#include "crash/trace/memory_map.h"
#include "crash/trace/trace.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Placeholders of the prepared header, replaced when the report is written: "@1@" the
// address, "@2@" the class, "@3@" the message.
constexpr std::string_view kAddressSlot = "@1@";
constexpr std::string_view kTypeSlot = "@2@";
constexpr std::string_view kMessageSlot = "@3@";

// Everything the writer needs that takes allocation to build, made once by PrepareEmergencyReport
// and not changed after it is published.
struct TPrepared {
    std::string LogFile;
    std::string Marker;
    std::string Header;    // the general part, with the slots
    std::string Title;     // the call stack section's title and the line under it
    std::string ThreadRow; // "|*Exception Thread: ID=" up to the number
    // Allocated at preparation, so the writer only fills it.
    TDadeviRawTrace* Trace = nullptr;
};

// Null until PrepareEmergencyReport stores a fully built TPrepared, so a writer that sees a
// non-null value sees every text already set.
std::atomic<const TPrepared*> gPrepared{nullptr};

// The report is put together here and written at once.
char gOutput[256 * 1024];
// /proc/self/maps, read once when the report is written.
char gMaps[512 * 1024];

// Appends to gOutput from its start, each instance with its own fill count; bytes past the
// buffer's end are dropped, so an oversized report is cut rather than overflowing.
class TOutput {
public:
    void Add(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length && Used_ < sizeof gOutput; ++i)
            gOutput[Used_++] = text[i];
    }
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    // Always exactly 16 upper-case digits, zero-padded and filled from the right four bits per
    // step: 0x1A gives 000000000000001A.
    void AddHex(std::uintptr_t value) {
        char digits[16];
        for (int i = 15; i >= 0; --i, value >>= 4)
            digits[i] = "0123456789ABCDEF"[value & 15];
        Add(digits, sizeof digits);
    }
    // Digits are built from the buffer's end: 305 puts 5, 0 and 3 at positions 23, 22 and 21, then
    // the last three bytes are added; the do-while still writes one digit for zero.
    void AddDecimal(long value) {
        char digits[24];
        int count = 0;
        do {
            digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 20);
        Add(digits + sizeof digits - count, static_cast<std::size_t>(count));
    }
    // A value on one line: control characters become spaces.
    void AddLine(const char* text) {
        for (; *text != '\0'; ++text) {
            // Keeps a class name or message from breaking the table row it sits in: bytes 0 to 31
            // and 127 become spaces, bytes above 127 pass through.
            const char c = static_cast<unsigned char>(*text) < 32 || *text == 127 ? ' ' : *text;
            Add(&c, 1);
        }
    }
    std::size_t Size() const { return Used_; }

private:
    std::size_t Used_ = 0;
};

std::size_t gMapsSize = 0;

// Reads until end of file or until gMaps is full, so a longer map list is cut; if the open fails
// gMapsSize stays 0 and no address finds a module.
void readMaps() {
    gMapsSize = 0;
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (fd < 0) return;
    while (gMapsSize < sizeof gMaps) {
        const long count = syscall(SYS_read, fd, gMaps + gMapsSize, sizeof gMaps - gMapsSize);
        if (count <= 0) break;
        gMapsSize += static_cast<std::size_t>(count);
    }
    syscall(SYS_close, fd);
}

// The line of gMaps starting at `at`; `at` moves to the next one. False at the end.
bool nextMapsLine(std::size_t& at, TMapsLine& line) {
    while (at < gMapsSize) {
        std::size_t end = at;
        while (end < gMapsSize && gMaps[end] != '\n')
            ++end;
        // A line that does not parse is skipped and scanning goes on; a last line without a
        // newline ends at gMapsSize, and at then passes the end.
        const bool parsed = ParseMapsLine(gMaps + at, end - at, line);
        at = end + 1;
        if (parsed) return true;
    }
    return false;
}

bool samePath(const TMapsLine& a, const TMapsLine& b) {
    if (a.PathLength != b.PathLength) return false;
    for (std::size_t i = 0; i < a.PathLength; ++i)
        if (a.Path[i] != b.Path[i]) return false;
    return true;
}

// The file holding the address and the lowest address that file is mapped at.
bool moduleOf(std::uintptr_t address, TMapsLine& module, std::uintptr_t& base) {
    std::size_t at = 0;
    TMapsLine line;
    bool found = false;
    // Only mappings with a path count, so an address in anonymous memory gives no module.
    while (nextMapsLine(at, line))
        if (line.Path != nullptr && address >= line.Begin && address < line.End) {
            module = line;
            found = true;
            break;
        }
    if (!found) return false;
    // Second pass from the top: /proc/self/maps lists mappings in ascending address order, so the
    // first line with the same path holds the file's lowest address. Address 0x5000 in a mapping
    // 0x4000-0x6000 of a file first mapped at 0x1000 gives offset 0x4000.
    at = 0;
    while (nextMapsLine(at, line))
        if (line.Path != nullptr && samePath(line, module)) {
            base = line.Begin;
            return true;
        }
    return false;
}

// Loops over short writes; an error or a zero-byte write stops it with the rest unwritten.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const long written = syscall(SYS_write, fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Creates the folders of the path, as far as they are missing.
void makeFolders(const std::string& file) {
    char path[4096];
    const std::size_t size = file.size() < sizeof path ? file.size() : sizeof path - 1;
    for (std::size_t i = 1; i < size; ++i) {
        if (file[i] != '/') continue;
        for (std::size_t k = 0; k < i; ++k)
            path[k] = file[k];
        path[i] = '\0';
        // Each prefix ending before a slash is created in turn, /a then /a/b for /a/b/f; a folder
        // that exists just makes the call fail, which is ignored, and a path longer than the
        // buffer is cut to its size.
        syscall(SYS_mkdirat, AT_FDCWD, path, 0700);
    }
}

} // namespace

// Copies at most size-1 characters and always terminates: size 4 and hello give hel. A null text
// gives an empty string, and size 0 writes nothing.
void CopyText(char* target, std::size_t size, const char* text) {
    if (size == 0) return;
    std::size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < size; ++i)
        target[i] = text[i];
    target[i] = '\0';
}

void PrepareEmergencyReport(const std::string& logFileName, const TDadeviReportSettings& settings,
                            const std::string& programFile) {
    auto* prepared = new TPrepared; // lives as long as the process
    prepared->LogFile = logFileName;
    prepared->Marker = UnresolvedMarkerOf(logFileName);
    const auto name = [&](TDadeviGeneralItem item) { return GeneralItemName(item, settings.Texts).Name; };
    TLogItem general;
    general.AddGroup(1, GeneralItemName(giNameDescription, settings.Texts).Group);
    // With no slash rfind gives npos, and npos+1 wraps to 0, so a bare name stays whole;
    // /opt/app/tool gives tool.
    general.AddItem(name(giNameDescription), programFile.substr(programFile.rfind('/') + 1));
    general.AddGroup(2, GeneralItemName(giAddress, settings.Texts).Group);
    general.AddItem(name(giAddress), kAddressSlot);
    general.AddItem(name(giType), kTypeSlot);
    general.AddItem(name(giMessage), kMessageSlot);
    general.AddItem(name(giId), "");
    general.AddItem(name(giCount), "1");
    general.AddItem(name(giStatus), kDadeviUnresolvedStatus);
    prepared->Header = std::string(kDadeviBanner) + std::string(kCrLf) + std::string(kCrLf) + general.Text();
    const std::string title(settings.Text(txCallStackTitle));
    // The underline is one dash longer than the title to cover the colon: a five-letter title gets
    // six dashes.
    prepared->Title =
        title + ":" + std::string(kCrLf) + std::string(title.size() + 1, '-') + std::string(kCrLf);
    prepared->ThreadRow = "|*" + std::string(settings.Text(txExceptionThread)) + ": " +
                          std::string(settings.Text(txThreadId)) + "=";
    prepared->Trace = new TDadeviRawTrace;
    // Stored last, so the writer never sees a partly built TPrepared.
    gPrepared.store(prepared);
}

void WriteEmergencyReport(const TEmergencyFault& fault) {
    const TPrepared* prepared = gPrepared.load();
    // Before preparation, or with logging off, nothing is written and no marker is made.
    if (prepared == nullptr || prepared->LogFile.empty()) return;
    TDadeviRawTrace& trace = *prepared->Trace;
    CaptureRawTrace(trace, fault.Address, fault.StackPointer, StackEndOf(fault.StackPointer), fault.ThreadId);
    readMaps();

    makeFolders(prepared->LogFile);
    // O_APPEND adds after the reports already there, and O_NOFOLLOW refuses a symbolic link as the
    // file itself. If the open fails the report is still built, and only the marker and the
    // standard error line follow.
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, prepared->LogFile.c_str(),
                                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat file {};
    TOutput out;
    // Line ends before it, in case the log does not end as the reader leaves it.
    if (fd >= 0 && syscall(SYS_fstat, fd, &file) == 0 && file.st_size > 0)
        for (int i = 0; i < 4; ++i)
            out.Add(kCrLf);
    const std::string_view header = prepared->Header;
    // Copies the header byte by byte, replacing each slot with the fault's value.
    for (std::size_t i = 0; i < header.size();) {
        const std::string_view rest = header.substr(i);
        if (rest.starts_with(kAddressSlot))
            out.AddHex(fault.Address);
        else if (rest.starts_with(kTypeSlot))
            out.AddLine(fault.ClassName);
        else if (rest.starts_with(kMessageSlot))
            out.AddLine(fault.Message);
        else {
            out.Add(rest.data(), 1);
            ++i;
            continue;
        }
        // All three slots are three characters long, so the address slot's size skips any of them.
        i += kAddressSlot.size();
    }
    out.Add(kCrLf);
    out.Add(prepared->Title);
    const std::string_view dashes =
        "------------------------------------------------------------------------";
    out.Add(dashes);
    out.Add(kCrLf);
    out.Add(prepared->ThreadRow);
    out.AddDecimal(fault.ThreadId);
    out.Add("|");
    out.Add(kCrLf);
    out.Add(dashes);
    out.Add(kCrLf);
    // Each row is |address|file+offset|, or |address|| when no mapped file holds the address.
    for (std::size_t i = 0; i < trace.Count(); ++i) {
        const std::uintptr_t address = trace[i].Address;
        out.Add("|");
        out.AddHex(address);
        out.Add("|");
        TMapsLine module;
        std::uintptr_t base = 0;
        if (moduleOf(address, module, base)) {
            out.Add(module.Path, module.PathLength);
            out.Add("+");
            out.AddHex(address - base);
        }
        out.Add("|");
        out.Add(kCrLf);
    }
    out.Add(dashes);
    // As the log file stores a report: three line ends after its last line, one between reports.
    for (int i = 0; i < 4; ++i)
        out.Add(kCrLf);

    if (fd >= 0) {
        writeAll(fd, gOutput, out.Size());
        // Flushed and closed before the marker is created, so the report is on disk by the time
        // the marker exists.
        syscall(SYS_fsync, fd);
        syscall(SYS_close, fd);
    }
    // Created empty, without truncating or writing, so only its existence carries meaning.
    const int marker = static_cast<int>(syscall(SYS_openat, AT_FDCWD, prepared->Marker.c_str(),
                                                O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (marker >= 0) syscall(SYS_close, marker);
    const char said[] = "[ERROR] - The report run made no progress: a short report was written to the log.\n";
    // fd 2 is standard error; the size leaves out the string's terminating zero.
    writeAll(2, said, sizeof said - 1);
}
