// Layout pieces of the bug report: items, groups, tables, dates and durations.
#include "crash/report/general_section.h"
#include "crash/report/log_item.h"
#include "crash/report/report_format.h"
#include "crash/report/report_table.h"
#include "crash/report/text_table.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Colons line up after the longest name, "Module Version". The underline is as long as the longest
// line: 6 + 14 + 2 + 30 = 52 characters.
TEST(LogItemTest, AlignsTheColonsOfAGroupAndUnderlinesItWithItsLongestLine) {
    TLogItem section;
    section.AddGroup(2, "Exception");
    section.AddItem("Date", "Mon, 3 Jun 2024 09:05:07 +0000");
    section.AddItem("Module Version", "6.4.2");
    section.AddItem("ID", "31C3");
    EXPECT_EQ(section.Text(), "Exception:\r\n"
                              "----------------------------------------------------\r\n"
                              "  2.1 Date          : Mon, 3 Jun 2024 09:05:07 +0000\r\n"
                              "  2.2 Module Version: 6.4.2\r\n"
                              "  2.3 ID            : 31C3\r\n");
}

// Group 4 has no items and is dropped. Numbers come from AddGroup, so Computer's item is 5.1, not
// 4.1. Each underline fits its own group: 24 and 23 dashes.
TEST(LogItemTest, LeavesOutGroupsWithoutItemsAndSeparatesTheOthersByOneEmptyLine) {
    TLogItem section;
    section.AddGroup(1, "Application");
    section.AddItem("Up Time", "3 seconds");
    section.AddGroup(4, "Active Controls");
    section.AddGroup(5, "Computer");
    section.AddItem("Name", "pharmacy-01");
    EXPECT_EQ(section.Text(), "Application:\r\n"
                              "------------------------\r\n"
                              "  1.1 Up Time: 3 seconds\r\n"
                              "\r\n"
                              "Computer:\r\n"
                              "-----------------------\r\n"
                              "  5.1 Name: pharmacy-01\r\n");
}

TEST(LogItemTest, WritesAMultiLineValueIndentedWithBlankLinesAsDotsAndNoColonSpace) {
    struct {
        const char* Value;
        const char* Written;
    } const cases[] = {
        {"one line: kept", "one line: kept"},
        {"first\r\nsecond", "first\r\n second"},
        {"first\nsecond: third\n\nlast", "first\r\n second:_third\r\n .\r\n last"},
        {"Error: disk full\r\n\r\n  details", "Error:_disk full\r\n .\r\n   details"},
        {"trailing line end\r\n", "trailing line end"},
    };
    // LF or CRLF becomes CRLF, and continuation lines get one leading space. Blank lines become "
    // .", and a trailing line end is dropped. In a multi-line value every ": " becomes ":_", while
    // a single line keeps its ": ".
    for (const auto& c : cases)
        EXPECT_EQ(EncodeItemValue(c.Value), c.Written) << c.Value;

    TLogItem section;
    section.AddGroup(2, "Exception");
    // The underline of 32 comes from the first line: 6 + 7 + 2 + 17.
    section.AddItem("Message", "Cannot open: file\r\n\r\nTry again.");
    EXPECT_EQ(section.Text(), "Exception:\r\n"
                              "--------------------------------\r\n"
                              "  2.1 Message: Cannot open:_file\r\n"
                              " .\r\n"
                              " Try again.\r\n");
}

TEST(GeneralSectionTest, StartsWithTheBannerAndNumbersOnlyTheItemsSwitchedOn) {
    TDadeviGeneralValues values;
    values[giStartDate] = "start";
    values[giNameDescription] = "tabelas";
    values[giVersionNumber] = "1.2.3.4";
    TDadeviReportSettings settings;
    // giNameDescription has a value but is switched off, so it is skipped, and the two items that
    // are on get numbers 1.1 and 1.2.
    settings.GeneralItems = (1u << giStartDate) | (1u << giVersionNumber);
    EXPECT_EQ(GeneralSection(values, settings), "DadeviLog 6.0.6\r\n"
                                                "\r\n"
                                                "Application:\r\n"
                                                "-----------------------------\r\n"
                                                "  1.1 Start Date    : start\r\n"
                                                "  1.2 Version Number: 1.2.3.4\r\n");
}

TEST(GeneralSectionTest, TakesEveryNameFromTheTextTable) {
    TDadeviReportSettings settings;
    settings.GeneralItems = 1u << giUserId;
    // The test expects text 55 to name the user group and text 56 the user ID item.
    settings.Texts[55] = "Usuário";
    settings.Texts[56] = "Identificação";
    TDadeviGeneralValues values;
    values[giUserId] = "maria";
    const std::string text = GeneralSection(values, settings);
    EXPECT_NE(text.find("Usuário:\r\n"), std::string::npos);
    EXPECT_NE(text.find("  3.1 Identificação: maria\r\n"), std::string::npos);
}

TEST(GeneralSectionTest, CustomAndRequestGroupsCarryNumberEight) {
    TDadeviReportSettings settings;
    // Names and values are trimmed, an entry without '=' is dropped, and numbering starts at 8.1.
    // The request item has an empty name.
    EXPECT_EQ(CustomGroup({" Build = 77 ", "Station=LAB-2", "no equals sign"}, settings),
              "Custom Information:\r\n"
              "--------------------\r\n"
              "  8.1 Build  : 77\r\n"
              "  8.2 Station: LAB-2\r\n");
    EXPECT_EQ(RequestGroup("  Open the capsules table.  ", settings), "Request:\r\n"
                                                                      "--------------------------------\r\n"
                                                                      "  8.1 : Open the capsules table.\r\n");
}

TEST(ReportTableTest, ColumnsAreAsWideAsTheirWidestCellOrHeadingAndTitlesSpanTheTable) {
    TReportTable table({{"Address", 8}, {"Module"}, {"Line"}});
    table.AddTitle("*Exception Thread: ID=7");
    table.AddRow({"00401000", "tabelas", "12[3]"});
    table.AddTitle("*Running Thread: ID=8");
    table.AddRow({"0040", "a", ""});
    EXPECT_EQ(table.Text("Call Stack Information"), "Call Stack Information:\r\n"
                                                    "------------------------\r\n"
                                                    "|Address |Module |Line |\r\n"
                                                    "------------------------\r\n"
                                                    "|*Exception Thread: ID=7|\r\n"
                                                    "------------------------\r\n"
                                                    "|00401000|tabelas|12[3]|\r\n"
                                                    "------------------------\r\n"
                                                    "|*Running Thread: ID=8 |\r\n"
                                                    "------------------------\r\n"
                                                    "|0040    |a      |     |\r\n"
                                                    "------------------------\r\n"
                                                    "\r\n"
                                                    "\r\n");
}

TEST(ReportTableTest, ZeroPadsHandlesToTheColumnWidth) {
    // true asks for zero padding. The nine-character handle widens the column past its minimum of
    // 8, so "400000" becomes "000400000" while the heading is padded with spaces.
    TReportTable table({{"Handle", 8, true}, {"Name"}});
    table.AddRow({"7F12AB000", "libc.so.6"});
    table.AddRow({"400000", "tabelas"});
    const std::string text = table.Text("Modules Information");
    EXPECT_NE(text.find("|7F12AB000|libc.so.6|\r\n"), std::string::npos);
    EXPECT_NE(text.find("|000400000|tabelas  |\r\n"), std::string::npos);
    EXPECT_NE(text.find("|Handle   |Name     |\r\n"), std::string::npos);
}

TEST(ReportTableTest, AnEmptySectionHeaderIsTheTitleAndDashesOneLonger) {
    struct {
        const char* Title;
        const char* Header;
    } const cases[] = {
        {"Modules Information", "Modules Information:\r\n--------------------\r\n\r\n"},
        {"Processes Information", "Processes Information:\r\n----------------------\r\n\r\n"},
        {"Registers", "Registers:\r\n----------\r\n\r\n"},
    };
    // The dash line is one longer than the title: 19 characters give 20 dashes.
    for (const auto& c : cases)
        EXPECT_EQ(EmptySectionHeader(c.Title), c.Header);
}

TEST(ReportFormatTest, WritesTheTimeZoneOffsetInWholeHours) {
    // Offsets are cut toward zero to whole hours: 19800 s is 5.5 hours and gives +0500, and -12600
    // s gives -0300.
    struct {
        long Seconds;
        const char* Offset;
    } const cases[] = {
        {0, "+0000"},     {3600, "+0100"},   {-10800, "-0300"},
        {19800, "+0500"}, {-12600, "-0300"}, {43200, "+1200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUtcOffset(c.Seconds), c.Offset) << c.Seconds;
}

TEST(ReportFormatTest, WritesDatesWithEnglishNamesAndTheOffset) {
    // tm_year counts from 1900 and tm_mon from 0. The weekday name follows tm_wday as set, 1
    // giving Mon and 0 giving Sun.
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 5;
    local.tm_mday = 3;
    local.tm_wday = 1;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    EXPECT_EQ(FormatReportDate(local, 3600), "Mon, 3 Jun 2024 09:05:07 +0100");
    local.tm_mon = 11;
    local.tm_mday = 29;
    local.tm_wday = 0;
    EXPECT_EQ(FormatReportDate(local, -10800), "Sun, 29 Dec 2024 09:05:07 -0300");
}

TEST(ReportFormatTest, AZoneThreeHoursBehindUtcWritesMinusThreeHundred) {
    // TZ is saved here and restored at the end so later tests keep the process's zone; tzset makes
    // each change take effect.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    // A POSIX zone named -03 that lies three hours west of UTC.
    setenv("TZ", "<-03>3", 1);
    tzset();
    // 2024-06-03 12:00:00 UTC is 09:00 three hours behind.
    EXPECT_EQ(FormatReportDate(std::time_t{1717416000}), "Mon, 3 Jun 2024 09:00:00 -0300");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(FormatReportDate(std::time_t{1717416000}), "Mon, 3 Jun 2024 12:00:00 +0000");
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ReportFormatTest, WritesDurationsWithOnlyTheUnitsThatAreNotZero) {
    // Zero days, hours and minutes are left out, but seconds are always written, and "second"
    // stays singular for 0 and 1. So 60 gives "1 minute, 0 second".
    struct {
        std::int64_t Seconds;
        const char* Text;
    } const cases[] = {
        {0, "0 second"},
        {1, "1 second"},
        {2, "2 seconds"},
        {60, "1 minute, 0 second"},
        {3903, "1 hour, 5 minutes, 3 seconds"},
        {86400 + 7200 + 1, "1 day, 2 hours, 1 second"},
        {3 * 86400 + 59, "3 days, 59 seconds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.Seconds), c.Text) << c.Seconds;
}

TEST(ReportFormatTest, WritesSizesAndAddresses) {
    // Addresses are written as 16 uppercase hex digits.
    EXPECT_EQ(FormatAddress(0x401000), "0000000000401000");
    EXPECT_EQ(FormatAddress(0x7FFFABCDEF12), "00007FFFABCDEF12");
    // Megabytes round half up: 8 MiB plus 512 KiB gives 9, and one byte less gives 8.
    EXPECT_EQ(FormatMegabytes(8ull * 1048576 + 524288), "9 Mb");
    EXPECT_EQ(FormatMegabytes(8ull * 1048576 + 524287), "8 Mb");
    EXPECT_EQ(FormatGigabytes(32ull << 30), "32 Gb");
    // Gigabytes drop trailing zeros: 29.5 GiB prints as 29.5, and 130023424 bytes, about 0.121
    // GiB, prints as 0.12.
    EXPECT_EQ(FormatGigabytes((29ull << 30) + (1ull << 29)), "29.5 Gb");
    EXPECT_EQ(FormatGigabytes(130023424), "0.12 Gb");
    // Each run of control characters collapses to a single space.
    EXPECT_EQ(CollapseControlCharacters("Cadastro\t\tde\r\ncápsulas"), "Cadastro de cápsulas");
}

TEST(TextTableTest, HoldsTheDefaultsByIndexAndAReplacedTextWins) {
    // Defaults are looked up by index, and some indexes give an empty text.
    EXPECT_EQ(DadeviDefaultText(0), "Information.");
    EXPECT_EQ(DadeviDefaultText(8), "Call Stack Information");
    EXPECT_EQ(DadeviDefaultText(91), "Custom Information");
    EXPECT_EQ(DadeviDefaultText(123), "Request");
    EXPECT_EQ(DadeviDefaultText(141), "Registers");
    EXPECT_EQ(DadeviDefaultText(153), "");
    EXPECT_EQ(DadeviDefaultText(156), "The application seems to be frozen.");
    EXPECT_EQ(DadeviDefaultText(157), "Invalid email.");
    EXPECT_EQ(DadeviDefaultText(158), "");
    // A text set in the table wins at its index, and unset indexes fall back to the default.
    TDadeviTextTable texts;
    texts[156] = "O aplicativo parece travado.";
    EXPECT_EQ(DadeviText(texts, 156), "O aplicativo parece travado.");
    EXPECT_EQ(DadeviText(texts, 157), "Invalid email.");
}

} // namespace
