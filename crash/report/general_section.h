#pragma once

// The general section of a report: the items of the application, the exception, the user,
// the active controls, the computer, the operating system and the network.
//   crash/report/general_section.h: TDadeviGeneralItem, TDadeviGeneralValues, GeneralSection,
//   CustomGroup, RequestGroup, kDadeviCustomGroupNumber, TDadeviItemName, GeneralItemName.

#include "crash/report/report_settings.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The items in their order; each one's bit of GeneralItems is its value.
enum TDadeviGeneralItem : unsigned {
    giStartDate,
    giNameDescription,
    giVersionNumber,
    giParameters,
    giCompilationDate,
    giUpTime,
    giExceptionDate,
    giAddress,
    giModuleName,
    giModuleVersion,
    giType,
    giMessage,
    giId,
    giCount,
    giStatus,
    giNote,
    giUserId,
    giUserName,
    giEmail,
    giCompany,
    giPrivileges,
    giFormClass,
    giFormText,
    giControlClass,
    giControlText,
    giComputerName,
    giTotalMemory,
    giFreeMemory,
    giTotalDisk,
    giFreeDisk,
    giSystemUpTime,
    giProcessor,
    giDisplayMode,
    giDisplayDpi,
    giVideoCard,
    giPrinter,
    giOsType,
    giOsBuild,
    giOsUpdate,
    giLanguage,
    giCharset,
    giIpAddress,
    giSubmask,
    giGateway,
    giDns1,
    giDns2,
    giDhcp,
    kDadeviGeneralItemCount,
    giCustomInformation = kDadeviGeneralItemCount, // the custom section's switch
};

using TDadeviGeneralValues = std::array<std::string, kDadeviGeneralItemCount>;

// An item as the text table names it: its group's title and its own name. Rules that read
// or change items of stored reports find them so, because an item's number shifts when an
// item before it is switched off.
struct TDadeviItemName {
    std::string Group;
    std::string Name;
};

TDadeviItemName GeneralItemName(TDadeviGeneralItem item, const TDadeviTextTable& texts);

// The number that the custom and request groups carry.
constexpr int kDadeviCustomGroupNumber = 8;

// The banner, an empty line and the groups; switched-off items are left out and take no number.
std::string GeneralSection(const TDadeviGeneralValues& values, const TDadeviReportSettings& settings);

// The "Custom Information" group from name=value lines (names and values trimmed).
std::string CustomGroup(const std::vector<std::string>& lines, const TDadeviReportSettings& settings);

// The "Request" group with the reproduce text as its one item without a name.
std::string RequestGroup(std::string_view text, const TDadeviReportSettings& settings);
