#pragma once

// The reporter's text table: 158 texts by index, with the built-in English defaults.
//   crash/report/text_table.h: TDadeviTextTable, DadeviDefaultText, DadeviText.
// Every title and heading of the report and the dialogs is taken from here by index, so
// that a translated table translates them all.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kDadeviTextTableSize = 158;

// The indexes that the report and the log file name.
enum TDadeviTextIndex : std::size_t {
    txErrorOccurred = 3,
    txCallStackTitle = 8,
    txModulesTitle = 10,
    txProcessesTitle = 12,
    txAssemblerTitle = 14,
    txCustomInformation = 91,
    txAddress = 92,
    txMain = 98,
    txExceptionThread = 99,
    txRunningThread = 100,
    txCallingThread = 101,
    txThreadId = 102,
    txPriority = 103,
    txThreadClass = 104,
    txMemoryLeak = 105,
    txLeakData = 106,
    txLeakType = 107,
    txLeakTotalSize = 108,
    txLeakCount = 109,
    txRequest = 123,
    txHandle = 126,
    txRegisters = 141,
    txStack = 142,
    txMemoryDump = 143,
    txFrozenApplication = 156,
};

// A text table as an options object holds it: an empty text stands for its default.
using TDadeviTextTable = std::array<std::string, kDadeviTextTableSize>;

// The built-in English text of an index; empty for an index out of range.
std::string_view DadeviDefaultText(std::size_t index);

// The text of an index in a table, its default when the table leaves it empty.
std::string_view DadeviText(const TDadeviTextTable& texts, std::size_t index);
