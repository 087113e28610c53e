/*
 * Builds the general section and the custom and request groups as TLogItem text. kGroups gives
 * each group its number, title and first item; a group's items run up to the next group's first
 * item, and their name texts run in the same order from FirstName. Both GeneralSection and
 * GeneralItemName take an item's name as FirstName plus the item's offset within its group, so the
 * item enum and the text table must keep matching orders.
 */
#include "crash/report/general_section.h"

#include "crash/report/log_item.h"

namespace {

// Rows must stay in rising FirstItem order, which groupOf and GeneralSection's end computation
// rely on.
struct TGroupRow {
    int Number;
    std::size_t Title;     // text index
    unsigned FirstItem;    // TDadeviGeneralItem
    std::size_t FirstName; // text index of the first item's name; the others follow
};

// The groups with their items' ranges: items and their names run in the same order.
constexpr TGroupRow kGroups[] = {
    {.Number = 1, .Title = txApplication, .FirstItem = giStartDate, .FirstName = txStartDate},
    {.Number = 2, .Title = txException, .FirstItem = giExceptionDate, .FirstName = txExceptionDate},
    {.Number = 3, .Title = txUser, .FirstItem = giUserId, .FirstName = txUserId},
    {.Number = 4, .Title = txActiveControls, .FirstItem = giFormClass, .FirstName = txFormClass},
    {.Number = 5, .Title = txComputer, .FirstItem = giComputerName, .FirstName = txComputerName},
    {.Number = 6, .Title = txOperatingSystem, .FirstItem = giOsType, .FirstName = txOsType},
    {.Number = 7, .Title = txNetwork, .FirstItem = giIpAddress, .FirstName = txIpAddress},
};

// The group an item belongs to.
const TGroupRow& groupOf(unsigned item) {
    // Scans to the last group whose FirstItem is not above the item: for giUserName (17), 6 ≤ 17
    // and 16 ≤ 17 but 21 > 17, so group 3, with name index txUserId + 1.
    std::size_t g = 0;
    while (g + 1 < std::size(kGroups) && kGroups[g + 1].FirstItem <= item)
        ++g;
    return kGroups[g];
}

std::string trim(std::string_view text) {
    // Spaces, tabs, CR and LF are trimmed at both ends; text made only of these gives an empty
    // string.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

} // namespace

std::string GeneralSection(const TDadeviGeneralValues& values, const TDadeviReportSettings& settings) {
    TLogItem section;
    constexpr std::size_t groupCount = std::size(kGroups);
    for (std::size_t g = 0; g < groupCount; ++g) {
        const TGroupRow& group = kGroups[g];
        // The last group runs to kDadeviGeneralItemCount.
        const unsigned end = g + 1 < groupCount ? kGroups[g + 1].FirstItem : kDadeviGeneralItemCount;
        // A group is added even with all its items switched off; TLogItem::Text leaves such groups
        // out.
        section.AddGroup(group.Number, settings.Text(group.Title));
        for (unsigned item = group.FirstItem; item < end; ++item)
            if ((settings.GeneralItems >> item) & 1u)
                section.AddItem(settings.Text(group.FirstName + (item - group.FirstItem)), values[item]);
    }
    // The two CR LFs end the banner line and leave one empty line before the groups.
    return std::string(kDadeviBanner) + std::string(kCrLf) + std::string(kCrLf) + section.Text();
}

TDadeviItemName GeneralItemName(TDadeviGeneralItem item, const TDadeviTextTable& texts) {
    const TGroupRow& group = groupOf(item);
    return {std::string(DadeviText(texts, group.Title)),
            std::string(DadeviText(texts, group.FirstName + (item - group.FirstItem)))};
}

std::string CustomGroup(const std::vector<std::string>& lines, const TDadeviReportSettings& settings) {
    TLogItem group;
    group.AddGroup(kDadeviCustomGroupNumber, settings.Text(txCustomInformation));
    for (const std::string& line : lines) {
        // Splits at the first '=', so the value keeps any later ones: " Build = 4=2 " gives name
        // "Build" and value "4=2". Lines without '=' are skipped.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        group.AddItem(trim(std::string_view(line).substr(0, equals)),
                      trim(std::string_view(line).substr(equals + 1)));
    }
    return group.Text();
}

std::string RequestGroup(std::string_view text, const TDadeviReportSettings& settings) {
    TLogItem group;
    group.AddGroup(kDadeviCustomGroupNumber, settings.Text(txRequest));
    // With an empty name the item shows as its number and the aligned ": " before the text.
    group.AddItem("", trim(text));
    return group.Text();
}
