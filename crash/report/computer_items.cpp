/*
 * Fills the computer items of the general section from the system. Host name, memory and up time
 * come from sysinfo, and the disk that holds the executable from statvfs. Processor, display,
 * video card and printer come from files under /proc and /sys, from lpoptions files and from
 * environment variables. Each reader returns an empty string or a fallback text when its source is
 * missing, so a missing file leaves an item blank rather than failing.
 */
#include "crash/ground/file_contents.h"
#include "crash/ground/untracked_allocations.h"
#include "crash/report/report_format.h"
#include "crash/report/system_items.h"

#include <cstdlib>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// Text made only of spaces, tabs and line breaks becomes empty.
std::string trim(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of the first "key<TAB>: value" line of /proc/cpuinfo.
std::string cpuInfoValue(const std::string& cpuinfo, const std::string& key) {
    std::istringstream lines(cpuinfo);
    // Only the first matching line counts, which on a machine with several processors belongs to
    // the first processor.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon)) == key)
            return trim(line.substr(colon + 1));
    }
    return {};
}

std::string readProcessorName() {
    const std::string cpuinfo = ReadTextFile("/proc/cpuinfo");
    // Without a model name, the vendor line builds "<vendor> - Family <f> Model <m> Stepping <s>".
    // With neither, the fixed text is returned.
    if (std::string name = cpuInfoValue(cpuinfo, "model name"); !name.empty()) return name;
    const std::string vendor = cpuInfoValue(cpuinfo, "vendor_id");
    if (!vendor.empty())
        return vendor + " - Family " + cpuInfoValue(cpuinfo, "cpu family") + " Model " +
               cpuInfoValue(cpuinfo, "model") + " Stepping " + cpuInfoValue(cpuinfo, "stepping");
    return "Unknown processor";
}

// The processor does not change while the program runs: read once, not at every report.
const std::string& processorName() {
    // The function-local static is set up once, on the first call, and the same string is returned
    // after that.
    static const std::string name = [] {
        const TUntrackedAllocations kept; // to the end of the process, on purpose
        return readProcessorName();
    }();
    return name;
}

std::uint64_t availableMemory(const struct sysinfo& info) {
    const std::string meminfo = ReadTextFile("/proc/meminfo");
    const std::size_t at = meminfo.find("MemAvailable:");
    // 13 is the length of "MemAvailable:". strtoull skips the spaces after it and stops at " kB",
    // so "MemAvailable:  2048 kB" gives 2048 × 1024 bytes. When that line is missing, free RAM is
    // used instead.
    if (at != std::string::npos) return std::strtoull(meminfo.c_str() + at + 13, nullptr, 10) * 1024;
    return static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
}

// Without a window system the framebuffer tells the mode; "1024,768" and "32".
std::string framebufferMode() {
    std::string size = trim(ReadTextFile("/sys/class/graphics/fb0/virtual_size"));
    const std::string depth = trim(ReadTextFile("/sys/class/graphics/fb0/bits_per_pixel"));
    const std::size_t comma = size.find(',');
    if (comma == std::string::npos || depth.empty()) return {};
    // "1024,768" and "32" give "1024 x 768, 32 bit". A size with no comma, or no depth, gives an
    // empty text.
    return size.substr(0, comma) + " x " + size.substr(comma + 1) + ", " + depth + " bit";
}

// "card0 (driver i915 - RAM 256 MB)" as far as the kernel tells.
std::string videoCard() {
    const std::string device = "/sys/class/drm/card0/device/";
    const std::string vendor = trim(ReadTextFile(device + "vendor")),
                      model = trim(ReadTextFile(device + "device"));
    if (vendor.empty()) return {};
    std::string text = "PCI " + vendor + ":" + model;
    char target[4096];
    // readlink does not end its text with a zero, so the returned length bounds the string. The
    // last part of the link target is the driver's name.
    const ssize_t length = readlink((device + "driver").c_str(), target, sizeof target - 1);
    const std::string driver = length > 0 ? FileNameOf(std::string_view(target, length)) : "";
    const std::string vram = trim(ReadTextFile(device + "mem_info_vram_total"));
    if (driver.empty() && vram.empty()) return text;
    text += " (driver " + driver;
    if (const std::string version = trim(ReadTextFile("/sys/module/" + driver + "/version"));
        !version.empty())
        text += " " + version;
    if (!vram.empty())
        text += " - RAM " + std::to_string(std::strtoull(vram.c_str(), nullptr, 10) / 1048576) + " MB";
    return text + ")";
}

// The default printer of the print system: $PRINTER, else the user's and the system's
// "Default" line of lpoptions.
std::string defaultPrinter() {
    // A non-empty $PRINTER wins over $LPDEST, and either one wins over the lpoptions files.
    for (const char* variable : {"PRINTER", "LPDEST"})
        if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') return name;
    const char* home = std::getenv("HOME");
    for (const std::string& path : {std::string(home != nullptr ? home : "") + "/.cups/lpoptions",
                                    std::string("/etc/cups/lpoptions")}) {
        std::istringstream lines(ReadTextFile(path));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Default ", 0) == 0) return trim(line.substr(8, line.find(' ', 8) - 8));
    }
    return {};
}

} // namespace

std::string ReadTextFile(const std::string& path) {
    // A file that cannot be read counts as empty text.
    return ReadFileContents(path).value_or(std::string());
}

void CollectComputerItems(TDadeviGeneralValues& values) {
    char host[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays zero-terminated even
    // when it is cut short.
    values[giComputerName] = gethostname(host, sizeof host - 1) == 0 ? host : "";
    struct sysinfo info {};
    // When sysinfo fails, the memory and up time items keep their earlier values.
    if (sysinfo(&info) == 0) {
        values[giTotalMemory] = FormatMegabytes(static_cast<std::uint64_t>(info.totalram) * info.mem_unit);
        values[giFreeMemory] = FormatMegabytes(availableMemory(info));
        values[giSystemUpTime] = FormatDuration(info.uptime);
    }
    // The disk that holds the program.
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    struct statvfs disk {};
    // f_blocks counts the whole file system and f_bavail the blocks free to unprivileged users,
    // each multiplied by the fragment size.
    if (length > 0 && statvfs(FolderOf(std::string_view(program, length)).c_str(), &disk) == 0) {
        values[giTotalDisk] = FormatGigabytes(static_cast<std::uint64_t>(disk.f_blocks) * disk.f_frsize);
        values[giFreeDisk] = FormatGigabytes(static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize);
    }
    values[giProcessor] = processorName();
    // A display mode already set by an earlier collector is kept; the framebuffer is read only
    // when the item is empty.
    if (values[giDisplayMode].empty()) values[giDisplayMode] = framebufferMode();
    values[giVideoCard] = videoCard();
    values[giPrinter] = defaultPrinter();
}
