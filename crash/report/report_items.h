#pragma once

// Reading and changing items of a finished report text (a stored report or the one being
// made), and inserting groups after its general section.
//   crash/report/report_items.h: ReadItem, WriteItem, ItemNumber, TDadeviItemLine, ParseItemLine,
//   InsertGroupAfterGeneral.

#include "crash/report/general_section.h"

#include <optional>
#include <string>
#include <string_view>

// The value of item number ("2.7") as written: from after the next ": " to the line end.
// Empty when the report has no such item.
std::optional<std::string> ReadItem(std::string_view report, std::string_view number);

// Replaces the value of an item (written with the multi-line value rules); false when the
// report has no such item.
bool WriteItem(std::string& report, std::string_view number, std::string_view value);

// The number ("2.7") that an item carries in this report; empty when the report does not
// have it (the item was switched off, or the report is in another language).
std::optional<std::string> ItemNumber(std::string_view report, const TDadeviItemName& item);

// The same by what the item is rather than by its number.
std::optional<std::string> ReadItem(std::string_view report, const TDadeviItemName& item);
bool WriteItem(std::string& report, const TDadeviItemName& item, std::string_view value);

// An item line of a report, "  2.7 ID    : value", in its parts (the name without the
// spaces that align the ": "). The continuation lines of a multi-line value hold no ": "
// (it is written ":_"), so they are never taken for items.
struct TDadeviItemLine {
    std::string_view Number;
    std::string_view Name;
    std::string_view Value; // the first line of the value as written
};
std::optional<TDadeviItemLine> ParseItemLine(std::string_view line);

// Puts a group (a CustomGroup or RequestGroup) right after the general section, before
// any group inserted earlier. callStackTitle is the call stack section's title, which
// follows the general section. False when the general section's end is not found.
bool InsertGroupAfterGeneral(std::string& report, std::string_view group, std::string_view callStackTitle);
