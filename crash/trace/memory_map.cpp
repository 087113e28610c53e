/*
 * Reads /proc/self/maps through raw openat, read and close calls into stack buffers, parsing
 * characters as they arrive. ReadMemoryMap passes each line's range and its read and execute bits
 * to a callback. ParseMapsLine splits one gathered line into its range and a path pointer into
 * that line. MappedFileOf gathers whole lines, parses each with ParseMapsLine and stops at the
 * first range that holds the address.
 */
#include "crash/trace/memory_map.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Only lowercase hex digits count. Any other character answers -1, which the parsers take as the
// end of a number or skip.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool ReadMemoryMap(bool (*visit)(const TMapping& mapping, void* context), void* context) {
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    // A line is "begin-end perms offset dev inode path"; only the first three fields matter,
    // so the characters are parsed as they come and the rest of each line is skipped.
    enum { kBegin, kEnd, kPerms, kSkip } field = kBegin;
    TMapping mapping;
    int permIndex = 0;
    bool go = true;
    char buffer[1024];
    // A line may span two reads, so field, mapping and permIndex carry the parse state from one
    // buffer to the next.
    while (go) {
        const long count = syscall(SYS_read, fd, buffer, sizeof buffer);
        if (count <= 0) break;
        for (long i = 0; i < count && go; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                // A blank line (still in kBegin) reports nothing. A false from the callback ends
                // both loops.
                if (field != kBegin) go = visit(mapping, context);
                field = kBegin;
                mapping = TMapping();
                permIndex = 0;
                continue;
            }
            switch (field) {
            case kBegin:
                if (c == '-')
                    field = kEnd;
                else if (HexDigit(c) >= 0)
                    mapping.Begin = mapping.Begin * 16 + HexDigit(c);
                break;
            case kEnd:
                if (c == ' ')
                    field = kPerms;
                else if (HexDigit(c) >= 0)
                    mapping.End = mapping.End * 16 + HexDigit(c);
                break;
            // Example: "7f00-7f10 r-xp ..." gives Begin 0x7f00 and End 0x7f10, Readable from the
            // 'r' at index 0 and Executable from the 'x' at index 2.
            case kPerms:
                if (c == ' ')
                    field = kSkip;
                else if (permIndex == 0)
                    mapping.Readable = c == 'r';
                else if (permIndex == 2)
                    mapping.Executable = c == 'x';
                ++permIndex;
                break;
            case kSkip:
                break;
            }
        }
    }
    syscall(SYS_close, fd);
    return true;
}

bool ParseMapsLine(const char* line, std::size_t length, TMapsLine& parsed) {
    parsed = TMapsLine();
    std::size_t i = 0;
    for (; i < length && HexDigit(line[i]) >= 0; ++i)
        parsed.Begin = parsed.Begin * 16 + static_cast<std::uintptr_t>(HexDigit(line[i]));
    // An empty begin, a line that ends here, or any separator other than '-' rejects the line; i++
    // steps past the dash.
    if (i == 0 || i >= length || line[i++] != '-') return false;
    for (; i < length && HexDigit(line[i]) >= 0; ++i)
        parsed.End = parsed.End * 16 + static_cast<std::uintptr_t>(HexDigit(line[i]));
    // The path follows perms, offset, device and inode; an anonymous mapping has none.
    for (int field = 0; field < 4 && i < length; ++field) {
        while (i < length && line[i] == ' ')
            ++i;
        while (i < length && line[i] != ' ')
            ++i;
    }
    while (i < length && line[i] == ' ')
        ++i;
    // Only a path starting with '/' counts, so bracketed names such as [stack] stay anonymous. The
    // path runs to the end of the line.
    if (i < length && line[i] == '/') {
        parsed.Path = line + i;
        parsed.PathLength = length - i;
    }
    return true;
}

bool MappedFileOf(std::uintptr_t address, char* path, std::size_t size) {
    if (size == 0) return false;
    const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    // Lines are gathered here; the part of a line beyond it (a very long path) is dropped.
    char line[4096 + 128];
    std::size_t length = 0;
    bool found = false, done = false;
    char buffer[1024];
    while (!done) {
        const long count = syscall(SYS_read, fd, buffer, sizeof buffer);
        if (count <= 0) break;
        for (long i = 0; i < count && !done; ++i) {
            if (buffer[i] != '\n') {
                if (length < sizeof line) line[length++] = buffer[i];
                continue;
            }
            TMapsLine mapping;
            // Lines that fail to parse are skipped. The first line whose range holds the address
            // ends the read, even when it has no path, and found then stays false.
            if (ParseMapsLine(line, length, mapping) && address >= mapping.Begin && address < mapping.End) {
                done = true;
                if (mapping.Path != nullptr) {
                    // Example: with size 8 and a 12-character path, 7 characters are copied and
                    // the zero goes at index 7.
                    const std::size_t copied = mapping.PathLength < size - 1 ? mapping.PathLength : size - 1;
                    for (std::size_t k = 0; k < copied; ++k)
                        path[k] = mapping.Path[k];
                    path[copied] = '\0';
                    found = true;
                }
            }
            length = 0;
        }
    }
    syscall(SYS_close, fd);
    return found;
}
