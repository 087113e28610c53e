#pragma once

// The general section of a report: numbered groups of "name: value" items.
//   crash/report/log_item.h: TLogItem, EncodeItemValue, DecodeItemValue, kDadeviBanner, kCrLf.

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kDadeviBanner = "DadeviLog 6.0.6";

// A value that spans several lines, as an item shows it: every ": " becomes ":_", every
// blank line ".", and every line after the first is indented by one space, so that the
// value can never be taken for an item or end a report in the log file. A one-line value
// is returned as it is; control characters other than line ends become spaces.
std::string EncodeItemValue(std::string_view value);

// The value back from its written form (lines after the first still with their leading
// space): a multi-line value gets its ": " and blank lines back. A one-line value is
// returned as it is, since it was written so.
std::string DecodeItemValue(std::string_view written);

// Collects groups and items, then writes them tidied: the ": " of a group's items aligned,
// the line under each header a row of dashes as long as the group's longest line, and
// groups without items left out.
class TLogItem {
public:
    // Starts a group; the number is the group's own, items are numbered within it.
    void AddGroup(int number, std::string_view title);
    // Adds an item to the last group.
    void AddItem(std::string_view name, std::string_view value);

    // The groups separated by one empty line; every line ends with CR LF.
    std::string Text() const;

private:
    struct TItem {
        std::string Name;
        std::string Value;
    };
    struct TGroup {
        int Number = 0;
        std::string Title;
        std::vector<TItem> Items;
    };
    std::vector<TGroup> Groups_;
};
