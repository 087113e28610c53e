/*
 * Turns times, durations, addresses, byte counts and paths into the report's fixed text forms. The
 * date forms convert with localtime_r, and FormatReportDate writes its UTC offset through
 * FormatUtcOffset; the other functions stand alone.
 */
#include "crash/report/report_format.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Adds "s" only above 1, so a count of 0 gives "0 second"; separator appends ", " before the next
// unit.
void appendUnit(std::string& text, std::int64_t count, const char* unit, bool separator) {
    text += std::to_string(count) + " " + unit;
    if (count > 1) text += "s";
    if (separator) text += ", ";
}

} // namespace

std::string FormatUtcOffset(long utcOffsetSeconds) {
    // The division truncates towards zero and drops the minutes: 19800 s gives "+0500" and -12600
    // s gives "-0300"; % 100 keeps at most two digits.
    const int hours = static_cast<int>(utcOffsetSeconds / 3600 % 100); // whole hours, towards zero
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d00", hours < 0 ? '-' : '+', hours < 0 ? -hours : hours);
    return text;
}

std::string FormatReportDate(const std::tm& local, long utcOffsetSeconds) {
    char text[96];
    // Taking the modulo and then adding 7 or 12 keeps a negative or out-of-range tm field inside
    // the name tables.
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %s", kDayNames[(local.tm_wday % 7 + 7) % 7],
                  local.tm_mday, kMonthNames[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, FormatUtcOffset(utcOffsetSeconds).c_str());
    return text;
}

std::string FormatReportDate(std::time_t time) {
    std::tm local{};
    // A time that cannot be converted gives an empty string; tm_gmtoff gives the offset in force
    // at that local time.
    if (localtime_r(&time, &local) == nullptr) return {};
    return FormatReportDate(local, local.tm_gmtoff);
}

std::string FormatDuration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // Negative input counts as 0. Example: 3903 s gives 0 days, 1 hour and 5 minutes, written "1
    // hour, 5 minutes, 3 seconds"; seconds are always written, so 60 gives "1 minute, 0 second".
    const std::int64_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60;
    std::string text;
    if (days != 0) appendUnit(text, days, "day", true);
    if (hours != 0) appendUnit(text, hours, "hour", true);
    if (minutes != 0) appendUnit(text, minutes, "minute", true);
    appendUnit(text, seconds % 60, "second", false);
    return text;
}

std::string FormatAddress(std::uintptr_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIXPTR, address);
    return text;
}

std::string FormatGigabytes(std::uint64_t bytes) {
    // Hundredths, rounded half up, so that "0.##" drops what is zero.
    const std::uint64_t hundredths = (bytes * 100.0L) / 1073741824.0L + 0.5L;
    std::string text = std::to_string(hundredths / 100);
    const unsigned fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += char('0' + fraction / 10);
        if (fraction % 10 != 0) text += char('0' + fraction % 10);
    }
    return text + " Gb";
}

std::string FormatMegabytes(std::uint64_t bytes) {
    // Adding half a megabyte before the integer division rounds half up: 1572864 bytes gives "2
    // Mb" and 524287 gives "0 Mb".
    return std::to_string((bytes + 524288) / 1048576) + " Mb";
}

std::string FormatFileTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string CollapseControlCharacters(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool inControl = false;
    for (const char c : text) {
        // Bytes 0 to 31 and 127 are control characters; bytes from 128 up, such as UTF-8
        // sequences, are kept, and "\r\n\t" becomes one space.
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            if (!inControl) result += ' ';
            inControl = true;
        } else {
            result += c;
            inControl = false;
        }
    }
    return result;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A slash at position 0 keeps "/" as the folder, so "/bin" gives "/"; a path with no slash has
    // an empty folder.
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}
