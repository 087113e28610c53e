// The XML copy of a log and the names and contents of the temporary delivery files.
#include "crash/log/delivery_files.h"
#include "crash/log/log_file.h"
#include "crash/log/log_rules.h"
#include "crash/log/xml_copy.h"
#include "crash/report/bug_report.h"
#include "crash/report/report_format.h"
#include "crash/report/report_items.h"
#include "crash/symbols/module_info.h"
#include "temporary_folder.h"

#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One stack entry, thread, module and process, all tied to thread 77 and address 0x401234, so each
// XML section has a value the tests can look up.
TDadeviReportInput Input() {
    TDadeviReportInput input;
    input.Exception = {true, "EAccessViolation", "Access violation at <0>", 0x401234, 77};
    // Ten seconds apart, which gives the report its up time.
    input.StartTime = 1717416000;
    input.ExceptionTime = 1717416010;
    input.General[giVersionNumber] = "1.0.0.0";
    auto module = std::make_shared<TDadeviModuleInfo>();
    module->FileName = "/opt/quelvora/tabelas";
    module->FileDescription = "tabelas";
    module->Handle = 0x400000;
    module->FileSize = 4096;
    TDadeviStackEntry entry;
    entry.Kind = ekLine;
    entry.Module = module;
    entry.ThreadId = 77;
    entry.RaisingThread = true;
    entry.FirstEntry = true;
    entry.Address = 0x401234;
    entry.Unit = "main_window.cpp";
    entry.ClassName = "TFormTabelas";
    entry.Procedure = "BotCapsulasClick";
    entry.Line = 120;
    entry.LineOffset = 4;
    input.Stack.push_back(entry);
    input.Threads.push_back({77, true, 0, "QThread", true});
    input.Modules.push_back(module);
    input.Processes.push_back({77, "tabelas", "tabelas", "", 1 << 20, "Normal", 3, "/opt/quelvora"});
    return input;
}

// Element names with their attributes, in document order; fails on XML that is not well-formed.
std::vector<std::pair<std::string, std::map<std::string, std::string>>> Elements(const std::string& xml) {
    // Keeps start elements only, flattened in document order; nesting is lost, so callers find
    // elements by name and attribute rather than by position.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> elements;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        std::map<std::string, std::string> attributes;
        for (const auto& attribute : reader.attributes())
            attributes[attribute.name().toString().toStdString()] =
                attribute.value().toString().toStdString();
        elements.emplace_back(reader.name().toString().toStdString(), attributes);
    }
    // Recorded as a failure but not fatal, so the elements read before the error are still
    // returned.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return elements;
}

const std::map<std::string, std::string>*
Find(const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& elements,
     const std::string& name, const std::string& attribute = "", const std::string& value = "") {
    // Returns the first element of that name; with an attribute given, the first whose attribute
    // equals value, and nullptr when none does. The pointer refers into elements and is valid only
    // while that vector lives.
    for (const auto& [element, attributes] : elements)
        if (element == name &&
            (attribute.empty() || (attributes.count(attribute) && attributes.at(attribute) == value)))
            return &attributes;
    return nullptr;
}

TEST(XmlCopyTest, TurnsEverySectionOfAReportIntoElements) {
    TDadeviReportInput input = Input();
    std::string report = BuildBugReport(input).Text;
    // The steps hold quotes, an ampersand and non-ASCII text, which must come back unchanged from
    // the Text attribute once the XML reader has undone the escapes.
    ASSERT_TRUE(InsertGroupAfterGeneral(report, RequestGroup("Clicked \"Cápsulas\" & waited", input.Settings),
                                        "Call Stack Information"));
    // The same report twice yields two Log elements, counted at the end of the test.
    const std::string xml = ReportsToXml({report, report}, input.Settings);
    const auto elements = Elements(xml);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front().first, "Doc");
    ASSERT_NE(Find(elements, "Log"), nullptr);
    EXPECT_EQ(Find(elements, "Log")->at("Version"), "6.0.6");
    EXPECT_NE(Find(elements, "Group", "Label", "Exception"), nullptr);
    const auto* type = Find(elements, "Line", "ID", "2.5");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->at("Label"), "Type");
    EXPECT_EQ(type->at("Value"), "EAccessViolation");
    // The message is expected with a full stop added, which BuildBugReport supplies.
    EXPECT_EQ(Find(elements, "Line", "ID", "2.6")->at("Value"), "Access violation at <0>.");
    const auto* thread = Find(elements, "ExceptionThread");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->at("ID"), "77");
    EXPECT_EQ(thread->at("Class"), "QThread");
    EXPECT_EQ(thread->at("MainThread"), "True");
    const auto* line = Find(elements, "Line", "Procedure", "BotCapsulasClick");
    ASSERT_NE(line, nullptr);
    // Addresses and handles are written as sixteen zero-padded hex digits.
    EXPECT_EQ(line->at("Address"), "0000000000401234");
    EXPECT_EQ(line->at("Number"), "120");
    EXPECT_EQ(line->at("Offset"), "4");
    EXPECT_EQ(line->at("Class"), "TFormTabelas");
    ASSERT_NE(Find(elements, "Module", "Name", "tabelas"), nullptr);
    EXPECT_EQ(Find(elements, "Module", "Name", "tabelas")->at("Handle"), "0000000000400000");
    ASSERT_NE(Find(elements, "Process", "ID", "77"), nullptr);
    EXPECT_EQ(Find(elements, "Process", "ID", "77")->at("Threads"), "3");
    EXPECT_EQ(Find(elements, "Registers")->at("RAX"), "????");
    EXPECT_EQ(Find(elements, "HoToReproduce")->at("Text"), "Clicked \"Cápsulas\" & waited");
    EXPECT_EQ(std::count_if(elements.begin(), elements.end(), [](const auto& e) { return e.first == "Log"; }),
              2);
}

TEST(XmlCopyTest, IndentsTwoSpacesPerLevelAndClosesEmptyElements) {
    TDadeviReportInput input = Input();
    // With no log flags set, the module and process sections come out empty even though Input
    // fills them.
    input.Settings.LogFlags = 0;
    const std::string xml = ReportsToXml({BuildBugReport(input).Text}, input.Settings);
    // rfind at position 0 tests for a prefix: CRLF line ends and two more spaces per nesting
    // level.
    EXPECT_EQ(xml.rfind("<Doc>\r\n  <Log Version=\"6.0.6\">\r\n    <General>\r\n      <Group ID=\"1\"", 0),
              0u);
    EXPECT_NE(xml.find("\r\n    <Modules/>\r\n    <Processes/>\r\n    <Assembler/>\r\n    <CPU/>\r\n    "
                       "<HoToReproduce/>\r\n  </Log>\r\n</Doc>\r\n"),
              std::string::npos);
}

TEST(XmlCopyTest, WritesSpecialCharactersAsThreeDigitCodes) {
    // Each special character becomes "&#" plus its code in three decimal digits, so '<' (60) gives
    // "&#060;" and CR (13) gives "&#013;"; bytes of non-ASCII text pass unchanged.
    EXPECT_EQ(XmlAttributeValue("a<b>&\"c'\r\n"), "a&#060;b&#062;&#038;&#034;c&#039;&#013;&#010;");
    EXPECT_EQ(XmlAttributeValue("Cápsulas"), "Cápsulas");
}

// The Line elements of the General sections, each with the label of its group.
struct GeneralLine {
    std::string Group, Id, Label, Value;
};

// Gives one list per Log element; the group label is taken from the latest Group start, and
// inGeneral keeps the Line elements of other sections, such as stack lines, out of the lists.
std::vector<std::vector<GeneralLine>> GeneralLinesOfEachLog(const std::string& xml) {
    std::vector<std::vector<GeneralLine>> logs;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::string group;
    bool inGeneral = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Read for every token, because both the start and the end of General must be recognised.
        const std::string name = reader.name().toString().toStdString();
        const auto attribute = [&](const char* key) {
            return reader.attributes().value(key).toString().toStdString();
        };
        if (token == QXmlStreamReader::StartElement) {
            if (name == "Log") logs.emplace_back();
            if (name == "General") inGeneral = true;
            if (name == "Group") group = attribute("Label");
            if (name == "Line" && inGeneral)
                logs.back().push_back({group, attribute("ID"), attribute("Label"), attribute("Value")});
        } else if (token == QXmlStreamReader::EndElement && name == "General") {
            inGeneral = false;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return logs;
}

// Values that a one-line or a multi-line item must give back exactly: colons, blank lines,
// lines that start with spaces or look like items, dashes and table rows.
const std::string kValues[] = {
    "plain",
    "Key: value: with colons",
    "kept:_as it was written",
    "First: line\r\n\r\n  indented: line\r\n 2.7 ID: FFFF\r\n  3.1 ID: x\r\nlast line:",
    "------\r\n|not a table|\r\n: starts with a colon\r\n\r\n\r\nafter two blank lines",
    " one leading space\r\n  two: leading spaces",
};

// Real reports with such values in every item the program fills, with a custom group and
// steps to reproduce, stored in a log: the XML copy of the log holds every value as it was.
TEST(XmlCopyTest, HoldsEveryValueOfTheReportsAsItWas) {
    TTemporaryFolder temporary;
    ASSERT_FALSE(temporary.Path().empty());
    const std::string logName = temporary.Path() + "/tabelas.dlf";
    const std::string steps = "Opened: the capsules\r\n\r\n 1.1 Start Date: x\r\n  then: saved";

    TDadeviReportInput input = Input();
    input.Exception.Message = "Cannot post: the row\r\n\r\n  VOLUME: 0,50\r\n 2.8 Count: 7\r\nEnd";
    // Cycles through the six values: item 7, for example, gets kValues[1].
    for (std::size_t item = 0; item < kDadeviGeneralItemCount; ++item)
        input.General[item] = kValues[item % std::size(kValues)];
    const TDadeviBugReport built = BuildBugReport(input);

    std::map<std::pair<std::string, std::string>, std::string> expected;
    // Keyed by group and item name rather than by ID, so a value is matched wherever the item
    // appears.
    for (std::size_t item = 0; item < kDadeviGeneralItemCount; ++item) {
        const TDadeviItemName name =
            GeneralItemName(static_cast<TDadeviGeneralItem>(item), input.Settings.Texts);
        expected[{name.Group, name.Name}] = input.General[item];
    }
    // Overrides the items that BuildBugReport fills itself instead of taking them from
    // input.General.
    const auto set = [&](TDadeviGeneralItem item, std::string value) {
        const TDadeviItemName name = GeneralItemName(item, input.Settings.Texts);
        expected[{name.Group, name.Name}] = std::move(value);
    };
    set(giStartDate, FormatReportDate(input.StartTime));
    set(giUpTime, FormatDuration(input.ExceptionTime - input.StartTime));
    set(giExceptionDate, FormatReportDate(input.ExceptionTime));
    set(giAddress, FormatAddress(input.Exception.Address));
    set(giModuleName, "tabelas");
    set(giModuleVersion, "");
    set(giType, "EAccessViolation");
    set(giMessage, input.Exception.Message + ".");
    set(giId, built.Id);
    set(giCount, "1");
    set(giStatus, "New");
    set(giNote, "");
    // The custom line is split at its first '=', giving the name Station and the value "LAB: 2",
    // colon included.
    expected[{"Custom Information", "Station"}] = "LAB: 2";

    std::string report = built.Text;
    ASSERT_TRUE(InsertGroupAfterGeneral(report, CustomGroup({"Station=LAB: 2"}, input.Settings),
                                        "Call Stack Information"));
    ASSERT_TRUE(
        InsertGroupAfterGeneral(report, RequestGroup(steps, input.Settings), "Call Stack Information"));
    std::string error;
    // Saved twice, so the log holds two reports and the XML copy two Log elements.
    ASSERT_TRUE(SaveReportToLog(logName, report, 32, error)) << error;
    ASSERT_TRUE(SaveReportToLog(logName, report, 32, error)) << error;
    TLogFile log;
    ASSERT_TRUE(log.Open(logName));
    ASSERT_TRUE(WriteXmlCopy(log, temporary.Path() + "/tabelas.xml", input.Settings));
    std::ifstream file(temporary.Path() + "/tabelas.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    const auto logs = GeneralLinesOfEachLog(xml);
    ASSERT_EQ(logs.size(), 2u);
    for (const auto& lines : logs) {
        // Equal counts together with the lookups below mean no general line is lost or invented.
        EXPECT_EQ(lines.size(), expected.size());
        for (const GeneralLine& line : lines) {
            const auto wanted = expected.find({line.Group, line.Label});
            ASSERT_NE(wanted, expected.end()) << line.Group << " / " << line.Label;
            EXPECT_EQ(line.Value, wanted->second) << line.Id << " " << line.Label;
            // Each ID attribute must be the number the report text gives the same group and label.
            EXPECT_EQ(ItemNumber(report, {line.Group, line.Label}), line.Id);
        }
    }
    const auto elements = Elements(xml);
    EXPECT_EQ(Find(elements, "HoToReproduce")->at("Text"), steps);
}

// Sections without content (no stack entries, registers known but a dump that could not
// be read) are closed as empty elements, never as an open and a close tag.
TEST(XmlCopyTest, ASectionWithoutContentIsAnEmptyElement) {
    TDadeviReportInput input = Input();
    input.Stack.clear();
    input.Registers.Known = true;
    input.Memory = {};
    // Extra blank lines after the report must not add content to any section.
    const std::string xml = ReportsToXml({BuildBugReport(input).Text + "\r\n\r\n\r\n"}, input.Settings);
    for (const char* element : {"<CallStack/>", "<Stack/>", "<MemoryDump/>"})
        EXPECT_NE(xml.find(element), std::string::npos) << element << "\n" << xml;
    // Matches a start tag not closed with "/>" that is followed only by a line end, spaces and its
    // own end tag (the backreference repeats the name), which would be an empty section written as
    // a pair of tags.
    EXPECT_FALSE(std::regex_search(xml, std::regex("<(\\w+)[^>]*[^/]>\r\n *</\\1>"))) << xml;
    EXPECT_NE(Find(Elements(xml), "Registers"), nullptr);
}

// Sets an environment variable (or unsets it, for nullptr) for the life of the object.
class TEnvironment {
public:
    // Remembers whether the variable existed and its value, so the destructor can restore it or
    // unset it; copying is forbidden, so the restore happens once.
    TEnvironment(const char* name, const char* value) : Name_(name) {
        const char* saved = std::getenv(name);
        if (saved != nullptr) Saved_ = saved;
        Had_ = saved != nullptr;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvironment() {
        if (Had_)
            setenv(Name_.c_str(), Saved_.c_str(), 1);
        else
            unsetenv(Name_.c_str());
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    std::string Name_, Saved_;
    bool Had_ = false;
};

// lstat reports a link itself rather than its target; a missing path gives 0, so S_ISDIR and
// S_ISREG are false and the masked mode is 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A log edited by hand: assembler lines of any shape are copied, never a failure.
TEST(XmlCopyTest, AnAssemblerLineOfAnyShapeIsCopied) {
    TDadeviReportInput input = Input();
    std::string report = BuildBugReport(input).Text;
    const std::string header = "Assembler Information:\r\n----------------------\r\n";
    const std::size_t at = report.find(header);
    ASSERT_NE(at, std::string::npos);
    // A lone ";", a line with no command and a comment-only line are placed right after the
    // section's header and underline.
    report.insert(at + header.size(), ";\r\nno command here\r\n; a comment\r\n");
    std::string xml;
    ASSERT_NO_THROW(xml = ReportsToXml({report}, input.Settings));
    const auto elements = Elements(xml);
    // A line with no command is expected whole in the Address attribute, and the text after ';' in
    // Comment.
    EXPECT_NE(Find(elements, "Line", "Address", "no command here"), nullptr) << xml;
    EXPECT_NE(Find(elements, "Line", "Comment", "a comment"), nullptr) << xml;
}

// Members are initialised in declaration order, so Temporary exists before Runtime points
// XDG_RUNTIME_DIR at it, and Runtime restores the variable before the folder is removed.
class DeliveryFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Temporary.Path().empty());
        Folder = Temporary.Path();
        // The expected private folder: under the runtime folder, named with the effective user ID,
        // and ending in a slash.
        Private = Folder + "/DadeviLog-" + std::to_string(geteuid()) + "/";
    }
    static std::string Read(const std::string& name) {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    TTemporaryFolder Temporary;
    std::string Folder, Private;
    TEnvironment Runtime{"XDG_RUNTIME_DIR", Temporary.Path().c_str()};
};

TEST_F(DeliveryFilesTest, NamesTheFilesInTheUsersPrivateTemporaryFolder) {
    // Only the log's base name is used; its own directory plays no part in the names.
    const TDadeviDeliveryFiles files = DeliveryFileNames("/home/maria/DadeviLog/tabelas_LAB.dlf");
    EXPECT_EQ(files.LogCopy, Private + "tabelas_LAB.dlf");
    EXPECT_EQ(files.XmlCopy, Private + "tabelas_LAB.xml");
    EXPECT_EQ(files.Screenshot, Private + "Screenshot.png");
    EXPECT_EQ(files.LastHtmlPage, Private + "LastHTMLPage.html");
    EXPECT_EQ(files.Archive, Private + "BugReport.zip");
    EXPECT_EQ(ModeOf(Private) & 07777, 0700u);
}

TEST_F(DeliveryFilesTest, TheTemporaryFolderIsUnderTheRuntimeFolderElseTmpdir) {
    const std::string tmp = Folder + "/tmp";
    std::filesystem::create_directory(tmp);
    const TEnvironment tmpdir("TMPDIR", tmp.c_str());
    EXPECT_EQ(TemporaryFolder(), Private);
    // Destroyed in reverse order at the end of the test: XDG_RUNTIME_DIR is restored before
    // TMPDIR.
    const TEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    // Without a runtime folder, TMPDIR holds the private folder instead.
    EXPECT_EQ(TemporaryFolder(), tmp + "/DadeviLog-" + std::to_string(geteuid()) + "/");
    EXPECT_EQ(ModeOf(TemporaryFolder()) & 07777, 0700u);
}

// What may stand under the folder's name before: the user's own older folder that others
// can enter is closed to them; anything else is left as it is and a folder with another
// name is used.
TEST_F(DeliveryFilesTest, AFolderNamePlantedByOthersIsNeverUsed) {
    // Without the trailing slash, so mkdir, symlink and lstat act on the entry itself instead of
    // following a link.
    const std::string named = Private.substr(0, Private.size() - 1);
    const std::string elsewhere = Folder + "/elsewhere";
    struct {
        const char* Case;
        std::function<bool()> Plant; // false: not possible for this user
        bool UsedAsIs;
    } const cases[] = {
        {"the user's own open folder",
         [&] { return mkdir(named.c_str(), 0755) == 0 && chmod(named.c_str(), 0755) == 0; }, true},
        {"a link to another folder",
         [&] {
             return mkdir(elsewhere.c_str(), 0700) == 0 && symlink(elsewhere.c_str(), named.c_str()) == 0;
         },
         false},
        {"a file", [&] { return std::ofstream(named).good(); }, false},
        {"another user's folder",
         [&] {
             // Giving a folder to another owner needs root, so the case is skipped for other
             // users.
             return geteuid() == 0 && mkdir(named.c_str(), 0700) == 0 &&
                    chown(named.c_str(), 4321, 4321) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        // Clears the previous case; remove_all on a link removes the link, not its target.
        std::filesystem::remove_all(named);
        std::filesystem::remove_all(elsewhere);
        if (!c.Plant()) {
            std::printf("not tried as this user: %s\n", c.Case);
            continue;
        }
        // Recorded so the test can check that an entry it does not use keeps its mode.
        const mode_t planted = ModeOf(named);
        const std::string folder = TemporaryFolder();
        ASSERT_FALSE(folder.empty()) << c.Case;
        // Only the user's own folder is reused, after being closed to others as the next line
        // checks.
        EXPECT_EQ(folder == Private, c.UsedAsIs) << c.Case << ": " << folder;
        EXPECT_EQ(ModeOf(folder) & 07777, 0700u) << c.Case;
        // The slash is stripped so lstat shows the returned folder is a real directory, not a link
        // to one.
        EXPECT_TRUE(S_ISDIR(ModeOf(folder.substr(0, folder.size() - 1)))) << c.Case;
        ASSERT_TRUE(WriteLogCopy(DeliveryFileNames("/home/maria/tabelas.dlf").LogCopy, "report", false))
            << c.Case;
        if (!c.UsedAsIs) {
            EXPECT_EQ(ModeOf(named), planted) << c.Case;
            EXPECT_FALSE(std::filesystem::exists(elsewhere + "/tabelas.dlf")) << c.Case;
        }
    }
}

// Each delivery file is a new file that only the user can read; a file or a link left
// under its name is replaced, and what a link points to is never written.
TEST_F(DeliveryFilesTest, DeliveryFilesAreNewFilesOnlyTheUserCanRead) {
    const TDadeviDeliveryFiles files = DeliveryFileNames("/home/maria/DadeviLog/tabelas.dlf");
    const std::string target = Folder + "/target";
    std::ofstream(target) << "not to be written";
    struct {
        const char* Case;
        std::function<void(const std::string&)> Plant;
    } const cases[] = {
        {"nothing", [](const std::string&) {}},
        {"an open file of an earlier run",
         [](const std::string& name) {
             std::ofstream(name) << "earlier";
             chmod(name.c_str(), 0666);
         }},
        {"a link", [&](const std::string& name) { symlink(target.c_str(), name.c_str()); }},
    };
    // With no umask, a file created with a permissive mode keeps it, so the 0600 check shows the
    // code sets the mode itself; the old mask is restored after the loop.
    const mode_t savedMask = umask(0);
    for (const auto& c : cases) {
        for (const std::string* name : {&files.LogCopy, &files.XmlCopy})
            c.Plant(*name);
        ASSERT_TRUE(WriteLogCopy(files.LogCopy, "report", false)) << c.Case;
        TLogFile log;
        // An unopened log still gives an XML copy that is written successfully.
        ASSERT_TRUE(WriteXmlCopy(log, files.XmlCopy, TDadeviReportSettings{})) << c.Case;
        for (const std::string* name : {&files.LogCopy, &files.XmlCopy}) {
            EXPECT_TRUE(S_ISREG(ModeOf(*name))) << c.Case << " " << *name;
            EXPECT_EQ(ModeOf(*name) & 07777, 0600u) << c.Case << " " << *name;
        }
        // Three line ends are appended to a single report: "report" becomes "report" plus three
        // CRLF.
        EXPECT_EQ(Read(files.LogCopy), "report\r\n\r\n\r\n");
        EXPECT_EQ(Read(target), "not to be written") << c.Case;
        // Removed between cases, because a new link cannot be made where a name already exists.
        DeleteDeliveryFiles(files);
    }
    umask(savedMask);
}

TEST_F(DeliveryFilesTest, ALogInTheTemporaryFolderIsNeverOneOfTheDeliveryFiles) {
    // TemporaryFolder ends with a slash, so the log sits directly in the private folder.
    const std::string logName = TemporaryFolder() + "tabelas.dlf";
    std::ofstream(logName) << "stored reports";
    const TDadeviDeliveryFiles files = DeliveryFileNames(logName);
    // The copy must have another name, or writing and deleting it would destroy the stored
    // reports.
    EXPECT_NE(files.LogCopy, logName);
    ASSERT_TRUE(WriteLogCopy(files.LogCopy, "report", false));
    DeleteDeliveryFiles(files);
    EXPECT_EQ(Read(logName), "stored reports");
    EXPECT_FALSE(std::filesystem::exists(files.LogCopy));
}

TEST_F(DeliveryFilesTest, AttachmentNamesGetTheComputerAndTimeSuffixesAsSwitched) {
    // A fixed zone makes the time suffix built from the timestamp independent of the machine's
    // zone.
    setenv("TZ", "UTC0", 1);
    tzset();
    struct {
        unsigned Flags;
        const char* Name;
    } const cases[] = {
        {0, "tabelas.dlf"},
        {1u << 9, "tabelas__LAB_2.dlf"},
        {1u << 8, "tabelas__20240603120005.dlf"},
        {(1u << 9) | (1u << 8), "tabelas__LAB_2__20240603120005.dlf"},
    };
    for (const auto& c : cases) {
        TDadeviReportSettings settings;
        settings.SendFlags = static_cast<std::uint16_t>(c.Flags);
        EXPECT_EQ(AttachmentName("tabelas.dlf", settings, "LAB/2", 1717416005), c.Name) << c.Flags;
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(DeliveryFilesTest, TheLogCopyHoldsTheReportWithItsEndOrTheWholeLogAsItIs) {
    const TDadeviDeliveryFiles files = DeliveryFileNames("/home/maria/DadeviLog/tabelas.dlf");
    ASSERT_FALSE(files.LogCopy.empty());
    // The three CRLF are appended even when the report already ends with one: one line end in,
    // four out.
    ASSERT_TRUE(WriteLogCopy(files.LogCopy, "report\r\n", false));
    EXPECT_EQ(Read(files.LogCopy), "report\r\n\r\n\r\n\r\n");
    // A whole log, marked by true, is written exactly as given, with nothing added.
    ASSERT_TRUE(WriteLogCopy(files.LogCopy, "whole log\r\n\r\n\r\n\r\n", true));
    EXPECT_EQ(Read(files.LogCopy), "whole log\r\n\r\n\r\n\r\n");

    TLogFile log;
    const std::string logName = Folder + "/tabelas.dlf.log";
    std::string error;
    ASSERT_TRUE(SaveReportToLog(logName, BuildBugReport(Input()).Text, 32, error));
    ASSERT_TRUE(log.Open(logName));
    ASSERT_TRUE(WriteXmlCopy(log, files.XmlCopy, TDadeviReportSettings{}));
    EXPECT_NE(Read(files.XmlCopy).find("<Log Version=\"6.0.6\">"), std::string::npos);

    DeleteDeliveryFiles(files);
    EXPECT_FALSE(std::filesystem::exists(files.LogCopy));
    EXPECT_FALSE(std::filesystem::exists(files.XmlCopy));
}

} // namespace
