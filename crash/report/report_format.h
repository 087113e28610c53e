#pragma once

// How the report writes times, durations, addresses and sizes.
//   crash/report/report_format.h: FormatReportDate, FormatUtcOffset, FormatDuration,
//   FormatAddress, FormatGigabytes, FormatMegabytes, FormatFileTime, CollapseControlCharacters,
//   FileNameOf, FolderOf.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// "Mon, 3 Jun 2024 09:05:07 +0100" in local time.
std::string FormatReportDate(std::time_t time);
// The same for a broken-down local time and its offset from UTC in seconds.
std::string FormatReportDate(const std::tm& local, long utcOffsetSeconds);

// The offset from UTC in whole hours: "+0100", "-0300", "+0000".
std::string FormatUtcOffset(long utcOffsetSeconds);

// "1 hour, 5 minutes, 3 seconds": days, hours and minutes only when not zero.
std::string FormatDuration(std::int64_t seconds);

// An address as 16 upper-case hexadecimal digits.
std::string FormatAddress(std::uintptr_t address);

// Bytes in gigabytes with at most two decimals and no trailing zeros, then " Gb".
std::string FormatGigabytes(std::uint64_t bytes);
// Bytes in whole megabytes (rounded), then " Mb".
std::string FormatMegabytes(std::uint64_t bytes);

// "yyyy-mm-dd hh:nn:ss" in local time.
std::string FormatFileTime(std::time_t time);

// Every run of control characters becomes one space.
std::string CollapseControlCharacters(std::string_view text);

// The last component of a path, and the folder before it (without the trailing "/").
std::string FileNameOf(std::string_view path);
std::string FolderOf(std::string_view path);
