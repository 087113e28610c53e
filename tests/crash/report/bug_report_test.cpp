// Whole reports built from a real trace of this test's own code, the machine's items and
// the process's modules, without a crash.
#include "bug_report_input.h"
#include "crash/report/bug_report.h"
#include "crash/report/report_format.h"
#include "crash/report/report_items.h"
#include "crash/report/system_items.h"
#include "crash/symbols/resolve.h"
#include "crash/trace/trace.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// A "fault" at the instruction right after a call in this function.
__attribute__((noinline)) std::uintptr_t PlaceOfFault() {
    // noinline keeps the call real, so the result is an address inside the calling test: the
    // instruction just after the call.
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

std::size_t Position(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    // A missing text records a failure but still returns npos, so the caller's order checks go on
    // and may fail as well.
    EXPECT_NE(at, std::string::npos) << "missing: " << what;
    return at;
}

// Where a table cell holds exactly this text: the column may be just as wide as the
// text, or wider (other units' names set the width).
std::size_t CellPosition(const std::string& text, const std::string& cell) {
    const std::string start = "|" + cell;
    // A match counts only when a space or a bar follows it, so a longer cell that starts with the
    // same text is skipped. For example, "|bug_report_test.cpp" does not match a cell holding
    // "bug_report_test.cpp.o".
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const char after = at + start.size() < text.size() ? text[at + start.size()] : '\0';
        if (after == ' ' || after == '|') return at;
    }
    ADD_FAILURE() << "no cell holds: " << cell;
    return std::string::npos;
}

TEST(BugReportTest, HoldsEverySectionInOrderWithCrLfLineEnds) {
    const TDadeviBugReport report = BuildBugReport(InputAt(PlaceOfFault()));
    const std::string& text = report.Text;
    // rfind at position 0 tests only a prefix: the report must start with the banner, a blank line
    // and the Application group.
    ASSERT_EQ(text.rfind("DadeviLog 6.0.6\r\n\r\nApplication:\r\n", 0), 0u);
    const std::size_t sections[] = {
        Position(text, "\r\nException:\r\n"),
        Position(text, "\r\nUser:\r\n"),
        Position(text, "\r\nComputer:\r\n"),
        Position(text, "\r\nOperating System:\r\n"),
        Position(text, "\r\n\r\nCall Stack Information:\r\n"),
        Position(text, "\r\nModules Information:\r\n"),
        Position(text, "\r\nProcesses Information:\r\n"),
        Position(text, "\r\nAssembler Information:\r\n"),
        Position(text, "\r\nRegisters:\r\n"),
    };
    // Sorted positions mean the sections appear in exactly this order.
    EXPECT_TRUE(std::is_sorted(std::begin(sections), std::end(sections)));
    // Every LF must follow a CR; a lone LF fails at its index.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at " << i;
        }
    // Four line ends in a row separate reports in the log file; a report never holds them.
    EXPECT_EQ(text.find("\r\n\r\n\r\n\r\n"), std::string::npos);
    // The last line also ends with CRLF.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(BugReportTest, WritesTheExceptionItems) {
    const std::uintptr_t address = PlaceOfFault();
    const TDadeviBugReport report = BuildBugReport(InputAt(address));
    // Item 2.2 holds the given address in FormatAddress form, and 2.3 holds the module containing
    // it, which is this test executable.
    EXPECT_EQ(ReadItem(report.Text, "2.2"), FormatAddress(address));
    EXPECT_EQ(ReadItem(report.Text, "2.3"), "bug_report_test");
    EXPECT_EQ(ReadItem(report.Text, "2.5"), "EAccessViolation");
    // The message is written with a closing period added.
    EXPECT_EQ(ReadItem(report.Text, "2.6"),
              "Access violation at address 0000000000000000 in module 'bug_report_test'.");
    EXPECT_EQ(ReadItem(report.Text, "2.7"), report.Id);
    EXPECT_EQ(ReadItem(report.Text, "2.8"), "1");
    EXPECT_EQ(ReadItem(report.Text, "2.9"), "New");
    EXPECT_EQ(ReadItem(report.Text, "2.10"), "");
    // Up time is ExceptionTime minus StartTime from InputAt: 3903 seconds, which is 1 hour, 5
    // minutes, 3 seconds.
    EXPECT_EQ(ReadItem(report.Text, "1.6"), "1 hour, 5 minutes, 3 seconds");
    char host[256] = {};
    // One byte is kept back, so the name stays zero-terminated even if gethostname truncates it.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(ReadItem(report.Text, "5.1"), host);
    EXPECT_TRUE(ReadItem(report.Text, "5.2")->ends_with(" Mb"));
    EXPECT_TRUE(ReadItem(report.Text, "5.4")->ends_with(" Gb"));
    EXPECT_FALSE(ReadItem(report.Text, "6.2")->empty());
}

TEST(BugReportTest, ShowsTheRaisingThreadsEntriesUnderItsTitle) {
    const TDadeviBugReport report = BuildBugReport(InputAt(PlaceOfFault()));
    // The title comes from the thread entry that InputAt adds: this thread, priority 0, an empty
    // class, marked as main.
    const std::string title =
        "|*Exception Thread: ID=" + std::to_string(gettid()) + "; Priority=0; Class=; [Main]";
    const std::size_t at = Position(report.Text, title);
    // The first row whose unit cell is this test file must come after the title, so the raising
    // thread's entries sit under it.
    const std::size_t row = CellPosition(report.Text, "bug_report_test.cpp");
    EXPECT_LT(at, row);
    EXPECT_NE(report.Text.find("|InputAt"), std::string::npos);
}

TEST(BugReportTest, ListsTheCodeAroundTheAddressWithItsSourceLocation) {
    const std::uintptr_t address = PlaceOfFault();
    const TDadeviBugReport report = BuildBugReport(InputAt(address));
    // The listing line at the address starts with it and two spaces, and its exception marker
    // comes before that line ends.
    const std::string marked = report.Text.substr(Position(report.Text, FormatAddress(address) + "  "));
    EXPECT_LT(marked.find("; <-- EXCEPTION"), marked.find("\r\n"));
    const std::string listing = report.Text.substr(Position(report.Text, "Assembler Information:\r\n"));
    // A source comment naming this file and a line appears among the instructions.
    EXPECT_NE(listing.find("\r\n; bug_report_test.cpp."), std::string::npos);
    EXPECT_NE(listing.find(" (Line="), std::string::npos);
}

TEST(BugReportTest, WritesTheRegistersAndTheDumps) {
    const TDadeviBugReport report = BuildBugReport(InputAt(PlaceOfFault()));
    // Adding 2 skips the CRLF in front of the heading, so cpu starts at "Registers:".
    const std::string cpu = report.Text.substr(Position(report.Text, "\r\nRegisters:\r\n") + 2);
    EXPECT_EQ(cpu.rfind("Registers:\r\n" + std::string(45, '-') + "\r\nRAX: ", 0), 0u);
    EXPECT_NE(cpu.find("\r\nRDX: "), std::string::npos);
    const std::string dump = cpu.substr(Position(cpu, "Stack:"));
    // Stack and memory dump share one heading line and one dash line: 34 dashes, three spaces,
    // then 83 dashes.
    EXPECT_EQ(dump.rfind("Stack:" + std::string(31, ' ') + "Memory Dump:\r\n" + std::string(34, '-') + "   " +
                             std::string(83, '-') + "\r\n",
                         0),
              0u);
    std::size_t lines = 0;
    // Counts CRLFs from the dump heading to the end of the text: the heading and dash lines plus
    // one per dump row. This also shows the dump is the last part of the report.
    for (std::size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 2u + TDadeviMemoryDump::kLines);
}

TEST(BugReportTest, AFaultWithoutAnAddressHasAnEmptyAddressItemAndNoListing) {
    // Address 0, with registers and memory cleared, leaves no listing and no dump.
    TDadeviReportInput input = InputAt(0);
    input.Registers = {};
    input.Memory = {};
    const TDadeviBugReport report = BuildBugReport(input);
    EXPECT_EQ(ReadItem(report.Text, "2.2"), "");
    EXPECT_EQ(ReadItem(report.Text, "2.3"), "");
    EXPECT_NE(
        report.Text.find("Assembler Information:\r\n" + std::string(22, '-') + "\r\n\r\nRegisters:\r\n"),
        std::string::npos);
    EXPECT_NE(report.Text.find("RAX: ????" + std::string(12, ' ') + "   RDI: ????"), std::string::npos);
    EXPECT_EQ(report.Text.find("Memory Dump:"), std::string::npos);
}

TEST(BugReportTest, SwitchedOffSectionsLeaveTheirEmptyHeaders) {
    TDadeviReportInput input = InputAt(PlaceOfFault());
    // Zero log flags switch off these four sections, but each keeps its empty header.
    input.Settings.LogFlags = 0;
    const std::string text = BuildBugReport(input).Text;
    EXPECT_NE(text.find("Modules Information:\r\n--------------------\r\n\r\n"
                        "Processes Information:\r\n----------------------\r\n\r\n"
                        "Assembler Information:\r\n----------------------\r\n\r\n"
                        "Registers:\r\n----------\r\n\r\n"),
              std::string::npos);
}

TEST(BugReportTest, AThrownNonObjectHasAnUnknownTypeAndMessage) {
    TDadeviReportInput input = InputAt(0);
    // A thrown non-object gets the unknown texts even though InputAt still set ClassName and
    // Message.
    input.Exception.IsObject = false;
    const std::string text = BuildBugReport(input).Text;
    EXPECT_EQ(ReadItem(text, "2.5"), "Unknown exception type");
    EXPECT_EQ(ReadItem(text, "2.6"), "Unknown error message.");
}

std::string IdOfChildRun(const char* place) {
    // Each call starts the child as a new process and reads what it prints.
    const std::string command = std::string(BUG_REPORT_CHILD " ") + place;
    FILE* child = popen(command.c_str(), "r");
    // An empty ID makes the size check in the test fail.
    if (child == nullptr) return {};
    std::string id;
    char line[512];
    while (std::fgets(line, sizeof line, child) != nullptr)
        if (std::strncmp(line, "ID=", 3) == 0) id = std::string(line + 3, 4);
    pclose(child);
    return id;
}

TEST(BugReportTest, TheSameFaultInTwoRunsGetsTheSameIdAndAnotherPlaceAnother) {
#if defined(__SANITIZE_ADDRESS__)
    // The scan keeps every return address left in the stack memory, and the sanitizer's
    // own frames leave different ones from run to run; the plain build checks this.
    GTEST_SKIP() << "not meaningful under AddressSanitizer";
#endif
    const std::string first = IdOfChildRun("one");
    // Stops here if the child could not be run or printed no ID.
    ASSERT_EQ(first.size(), 4u);
    // Two processes reporting at the same place must give equal IDs; a report from the other
    // function must give a different one.
    EXPECT_EQ(IdOfChildRun("one"), first);
    EXPECT_NE(IdOfChildRun("other"), first);
}

TEST(BugReportTest, InsertedGroupsFollowTheGeneralSectionTheLastInsertedFirst) {
    TDadeviReportInput input = InputAt(0);
    std::string text = BuildBugReport(input).Text;
    // Each group is inserted right before Call Stack Information, so the group inserted last comes
    // first: Request before Custom, and both after Network.
    ASSERT_TRUE(InsertGroupAfterGeneral(text, CustomGroup({"Station=LAB-2"}, input.Settings),
                                        "Call Stack Information"));
    ASSERT_TRUE(InsertGroupAfterGeneral(text, RequestGroup("Opened the capsules.", input.Settings),
                                        "Call Stack Information"));
    const std::size_t network = Position(text, "\r\nNetwork:\r\n");
    const std::size_t request = Position(text, "\r\n\r\nRequest:\r\n");
    const std::size_t custom = Position(text, "\r\n\r\nCustom Information:\r\n");
    const std::size_t stack = Position(text, "\r\n\r\nCall Stack Information:\r\n");
    EXPECT_LT(network, request);
    EXPECT_LT(request, custom);
    EXPECT_LT(custom, stack);
    // The only triple line end left is the one the stack table leaves before Modules, so insertion
    // adds no extra blank lines.
    EXPECT_EQ(text.find("\r\n\r\n\r\n"), text.find("\r\n\r\n\r\nModules"));
}

TEST(BugReportTest, TheEmailItemCanBeFilledInAfterwards) {
    std::string text = BuildBugReport(InputAt(0)).Text;
    // Writing an existing item replaces its value; an item number not in the report is refused
    // with false.
    ASSERT_TRUE(WriteItem(text, "3.3", "maria@farmacia.com.br"));
    EXPECT_EQ(ReadItem(text, "3.3"), "maria@farmacia.com.br");
    EXPECT_FALSE(WriteItem(text, "9.9", "x"));
}

// Items found by what they are: the user's ID off makes the e-mail 3.2, and the exception's
// ID, named like the user's, is still told apart by its group.
TEST(BugReportTest, ItemsAreFoundByTheirGroupAndNameWhateverIsSwitchedOff) {
    TDadeviReportInput input = InputAt(0);
    // With the user ID and the address switched off, items renumber. The e-mail moves from 3.3 to
    // 3.2, and the exception ID moves from 2.7 to 2.6.
    input.Settings.GeneralItems &= ~(std::uint64_t{1} << giUserId);
    input.Settings.GeneralItems &= ~(std::uint64_t{1} << giAddress);
    const TDadeviBugReport report = BuildBugReport(input);
    std::string text = report.Text;
    const TDadeviItemName email = GeneralItemName(giEmail, input.Settings.Texts);
    EXPECT_EQ(email.Group, "User");
    EXPECT_EQ(email.Name, "Email");
    EXPECT_EQ(ItemNumber(text, email), "3.2");
    ASSERT_TRUE(WriteItem(text, email, "maria@farmacia.com.br"));
    EXPECT_EQ(ReadItem(text, "3.2"), "maria@farmacia.com.br");
    // The company now sits at 3.3, and writing the e-mail left it unchanged.
    EXPECT_EQ(ReadItem(text, GeneralItemName(giCompany, input.Settings.Texts)), ReadItem(report.Text, "3.3"));
    EXPECT_EQ(ItemNumber(text, GeneralItemName(giId, input.Settings.Texts)), "2.6");
    EXPECT_EQ(ReadItem(text, GeneralItemName(giId, input.Settings.Texts)), report.Id);
    // A switched-off item has no number, and writing it fails.
    EXPECT_EQ(ItemNumber(text, GeneralItemName(giUserId, input.Settings.Texts)), std::nullopt);
    EXPECT_FALSE(WriteItem(text, GeneralItemName(giUserId, input.Settings.Texts), "x"));
}

// A continuation line of a multi-line value may look like an item line; it never hides the
// item or is taken for it.
TEST(BugReportTest, AMessageLineThatLooksLikeAnItemIsNoItem) {
    TDadeviReportInput input = InputAt(0);
    // The continuation lines look like items 2.7 and 2.8. When written they get an indent and ": "
    // becomes ":_", and the real items must still be the ones read.
    input.Exception.Message = "Two lines\r\n 2.7 ID: FFFF\r\n  2.8 Count: 9";
    const TDadeviBugReport report = BuildBugReport(input);
    EXPECT_EQ(ReadItem(report.Text, "2.7"), report.Id);
    EXPECT_EQ(ReadItem(report.Text, "2.8"), "1");
    EXPECT_EQ(ReadItem(report.Text, GeneralItemName(giId, input.Settings.Texts)), report.Id);
}

TEST(SystemItemsTest, WritesParametersQuotedAndCapabilitiesPadded) {
    // Each parameter is quoted, and they are joined by single spaces; no parameters give an empty
    // string.
    EXPECT_EQ(QuoteParameters({"-x", "two words"}), "\"-x\" \"two words\"");
    EXPECT_EQ(QuoteParameters({}), "");
    // The first mask picks the capabilities listed, bits 0 and 2 here, and the second marks which
    // are on. Names are padded to one width, and the last line has no line end.
    EXPECT_EQ(CapabilityLines(0b101, 0b001), "cap_chown                       - ON\r\n"
                                             "cap_dac_read_search             - OFF");
}

} // namespace
