/*
 * Turns each text report of a log into a "Log" element under one "Doc" element. A TReportReader
 * splits the report into lines and locates sections by the settings' titles. Each section writer
 * reads its lines at fixed offsets from the title and emits elements through one TXmlWriter, which
 * builds the text with CR LF ends and two-space indentation and needs Open and Close calls in
 * nested order. The request value found in the general section is kept aside and written last, as
 * the "HoToReproduce" element. WriteXmlCopy feeds every report of the log through this and writes
 * the result as one private file.
 */
#include "crash/log/xml_copy.h"

#include "crash/log/delivery_files.h"
#include "crash/log/log_file.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"
#include "crash/report/report_reader.h"

#include <cstdio>
#include <utility>

namespace {

using TAttributes = std::vector<std::pair<std::string, std::string>>;

// Writes elements indented by two spaces per level.
class TXmlWriter {
public:
    // Remembers where this start tag ends, so that a Close coming straight after can turn it into
    // an empty element.
    void Open(std::string_view name, const TAttributes& attributes = {}) {
        Text_ += Indent() + "<" + std::string(name) + AttributesText(attributes) + ">\r\n";
        OpenEnd_ = Text_.size();
        ++Level_;
    }
    // An element that got no content is closed as an empty one.
    void Close(std::string_view name) {
        --Level_;
        // For example, Open("Group") followed at once by Close("Group") leaves "<Group>\r\n" at
        // the end. Its last three characters are replaced, giving "<Group/>\r\n".
        if (Text_.size() == OpenEnd_) {
            Text_.resize(Text_.size() - std::string_view(">\r\n").size());
            Text_ += "/>\r\n";
        } else {
            Text_ += Indent() + "</" + std::string(name) + ">\r\n";
        }
        // Cleared on every close, so only an element closed directly after its own Open is ever
        // collapsed.
        OpenEnd_ = std::string::npos;
    }
    // Leaves OpenEnd_ alone, but the added text makes the size differ, so the enclosing element
    // still gets a normal end tag.
    void Empty(std::string_view name, const TAttributes& attributes = {}) {
        Text_ += Indent() + "<" + std::string(name) + AttributesText(attributes) + "/>\r\n";
    }
    const std::string& Text() const { return Text_; }

private:
    // Close decrements Level_ before indenting, so an end tag lines up with its start tag.
    std::string Indent() const { return std::string(2 * Level_, ' '); }
    // Attribute names are written as given; only the values are escaped.
    static std::string AttributesText(const TAttributes& attributes) {
        std::string text;
        for (const auto& [name, value] : attributes)
            text += " " + name + "=\"" + XmlAttributeValue(value) + "\"";
        return text;
    }
    std::string Text_;
    std::size_t OpenEnd_ = std::string::npos; // the end of the last open tag, while nothing follows it
    int Level_ = 0;
};

void writeGeneral(TXmlWriter& xml, const TReportReader& report, std::string& reproduce) {
    const auto& lines = report.Lines();
    const std::size_t end = report.Section(txCallStackTitle);
    const std::string request = std::string(report.Settings().Text(txRequest)) + ":";
    xml.Open("General");
    bool inGroup = false, inRequest = false;
    for (std::size_t i = 1; i < end; ++i) {
        const std::string& line = lines[i];
        // The i + 1 < end check keeps the look-ahead inside the general section.
        if (i + 1 < end && IsDashLine(lines[i + 1]) && line.ends_with(":")) {
            if (inGroup) xml.Close("Group");
            inGroup = inRequest = false;
            if (line == request) {
                inRequest = true;
                continue;
            }
            // The group's number is that of its first item.
            std::string number;
            // The first item's indented number is cut at its first '.': an item line "  3.1 …"
            // gives ID "3". When the line after the dashes is not indented, the ID is empty.
            if (i + 2 < end && lines[i + 2].rfind("  ", 0) == 0)
                number = lines[i + 2].substr(2, lines[i + 2].find('.') - 2);
            xml.Open("Group", {{"ID", number}, {"Label", line.substr(0, line.size() - 1)}});
            inGroup = true;
            // Skips the dash line under the heading.
            ++i;
            continue;
        }
        const std::optional<TDadeviItemLine> item = ParseItemLine(line);
        if (!item || (!inGroup && !inRequest)) continue;
        // The lines that follow an item and start with a space, up to the next item, are
        // the continuation lines of its value.
        std::string written(item->Value);
        // Stops at the section end, at a line not starting with a space, or at a line that parses
        // as an item. Continuation lines are joined back with CR LF before the value is decoded.
        while (i + 1 < end && lines[i + 1].starts_with(' ') && !ParseItemLine(lines[i + 1]))
            written += std::string(kCrLf) + lines[++i];
        const std::string value = DecodeItemValue(written);
        if (inRequest) {
            reproduce = value;
            continue;
        }
        xml.Empty("Line",
                  {{"ID", std::string(item->Number)}, {"Label", std::string(item->Name)}, {"Value", value}});
    }
    if (inGroup) xml.Close("Group");
    xml.Close("General");
}

// The value after "name=" in a thread title, up to the next ";".
std::string titleValue(const std::string& title, const std::string& name) {
    // For example, a title "… ID=12; Priority=0" with name "ID" gives "12". Without a ';' after
    // the value, it runs to the end of the title.
    const std::size_t at = title.find(name + "=");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + name.size() + 1;
    return title.substr(begin, title.find(';', begin) - begin);
}

// Reads the table from four lines below its title up to the first empty line. A one-cell row is a
// thread or leak title: it closes the element opened by the previous title and opens a new one. A
// row of six or more cells is a stack line inside the element currently open.
void writeCallStack(TXmlWriter& xml, const TReportReader& report) {
    const auto& lines = report.Lines();
    const auto& settings = report.Settings();
    std::size_t i = report.Section(txCallStackTitle) + 4; // past title, dashes, heading, dashes
    xml.Open("CallStack");
    std::string open;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != '|') continue;
        const std::vector<std::string> cells = TableCells(line);
        if (cells.size() == 1) {
            if (!open.empty()) xml.Close(open);
            const std::string title = cells[0];
            const std::string id = std::string(settings.Text(txThreadId)),
                              priority = std::string(settings.Text(txPriority)),
                              threadClass = std::string(settings.Text(txThreadClass));
            // A title starting with "+" starts a memory leak group; its attributes come from
            // name=value pairs in the title.
            if (title.rfind("+", 0) == 0) {
                open = "MemoryLeak";
                xml.Open(open, {{"Type", titleValue(title, std::string(settings.Text(txLeakType)))},
                                {"TotalSize", titleValue(title, std::string(settings.Text(txLeakTotalSize)))},
                                {"Count", titleValue(title, std::string(settings.Text(txLeakCount)))}});
                continue;
            }
            // The thread kind must stand right after the title's first character. Any title
            // matching neither of the first two kinds becomes a calling thread.
            open = title.find(settings.Text(txExceptionThread)) == 1 ? "ExceptionThread"
                   : title.find(settings.Text(txRunningThread)) == 1 ? "RunningThread"
                                                                     : "CallingThread";
            // The main thread is recognised by the main text in square brackets anywhere in the
            // title.
            const bool main = title.find("[" + std::string(settings.Text(txMain)) + "]") != std::string::npos;
            xml.Open(open, {{"ID", titleValue(title, id)},
                            {"Priority", titleValue(title, priority)},
                            {"Class", titleValue(title, threadClass)},
                            {"MainThread", main ? "True" : "False"}});
            continue;
        }
        if (cells.size() < 6) continue;
        const std::string& number = cells[5];
        // For example, a number cell "123[4]" gives Number "123" and Offset "4". Without '[',
        // Number is the whole cell and Offset is empty.
        const std::size_t bracket = number.find('[');
        xml.Empty("Line", {{"Address", cells[0]},
                           {"Module", cells[1]},
                           {"Unit", cells[2]},
                           {"Class", cells[3]},
                           {"Procedure", cells[4]},
                           {"Number", number.substr(0, bracket)},
                           {"Offset", bracket == std::string::npos
                                          ? ""
                                          : number.substr(bracket + 1, number.size() - bracket - 2)}});
    }
    // Closes the element of the last title; rows that come before any title sit directly in
    // CallStack.
    if (!open.empty()) xml.Close(open);
    xml.Close("CallStack");
}

// The rows of a plain table section as elements with the given attribute names.
void writeTable(TXmlWriter& xml, const TReportReader& report, std::size_t title, const char* section,
                const char* element, const std::vector<const char*>& names) {
    const auto& lines = report.Lines();
    std::size_t i = report.Section(title);
    // A section whose line two below the title is not a table row is written as one empty element.
    if (i + 2 >= lines.size() || lines[i + 2].empty() || lines[i + 2][0] != '|') {
        xml.Empty(section);
        return;
    }
    xml.Open(section);
    // Data rows start four lines below the title and end at an empty line. Rows whose cell count
    // differs from the attribute names are skipped.
    for (i += 4; i < lines.size() && !lines[i].empty(); ++i) {
        const std::vector<std::string> cells = TableCells(lines[i]);
        if (cells.size() != names.size()) continue;
        TAttributes attributes;
        for (std::size_t c = 0; c < names.size(); ++c)
            attributes.emplace_back(names[c], cells[c]);
        xml.Empty(element, attributes);
    }
    xml.Close(section);
}

// Three line shapes are handled: "; comment" lines, lines without a double space (taken as an
// address alone), and "address  command ; comment". For example "0040  mov eax, 1 ; x" gives
// Address "0040", Command "mov eax, 1" and Comment "x".
void writeAssembler(TXmlWriter& xml, const TReportReader& report) {
    const auto& lines = report.Lines();
    std::size_t i = report.Section(txAssemblerTitle) + 2;
    if (i >= lines.size() || lines[i].empty()) {
        xml.Empty("Assembler");
        return;
    }
    xml.Open("Assembler");
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        // A log edited by hand may hold lines of any shape here.
        if (line.rfind(";", 0) == 0) {
            // Drops the two-character "; " prefix. Comments that are dash lines act as separators
            // and produce no element.
            const std::string comment = line.size() > 2 ? line.substr(2) : std::string();
            if (!IsDashLine(comment)) xml.Empty("Line", {{"Comment", comment}});
            continue;
        }
        const std::size_t command = line.find("  ");
        if (command == std::string::npos) {
            xml.Empty("Line", {{"Address", line}, {"Command", ""}, {"Comment", ""}});
            continue;
        }
        const std::size_t comment = line.find("; ", command);
        xml.Empty("Line", {{"Address", line.substr(0, command)},
                           {"Command", TrimRight(line.substr(command + 2, comment == std::string::npos
                                                                              ? std::string::npos
                                                                              : comment - command - 2))},
                           {"Comment", comment == std::string::npos ? "" : line.substr(comment + 2)}});
    }
    xml.Close("Assembler");
}

// Starts two lines below the registers title. Register lines are read up to an empty line, and an
// optional stack and memory dump block may follow. The Registers element holds every pair of every
// register line as its attributes.
void writeCpu(TXmlWriter& xml, const TReportReader& report) {
    const auto& lines = report.Lines();
    std::size_t i = report.Section(txRegisters) + 2;
    if (i >= lines.size() || lines[i].empty()) {
        xml.Empty("CPU");
        return;
    }
    xml.Open("CPU");
    TAttributes registers;
    // Each line holds pairs "NAME: value" separated by three spaces.
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        // For example, "A: 1   B: 2" gives the pairs (A, 1) and (B, 2). A segment without ": " is
        // dropped.
        for (std::size_t at = 0; at < line.size();) {
            std::size_t end = line.find("   ", at);
            if (end == std::string::npos) end = line.size();
            const std::string pair = line.substr(at, end - at);
            if (const std::size_t colon = pair.find(": "); colon != std::string::npos)
                registers.emplace_back(TrimRight(pair.substr(0, colon)), TrimRight(pair.substr(colon + 2)));
            // Skips the whole run of spaces, so gaps wider than three spaces still separate pairs.
            at = line.find_first_not_of(' ', end);
            if (at == std::string::npos) break;
        }
    }
    xml.Empty("Registers", registers);
    // The dump follows an empty line with its heading and a dash line; without a readable
    // stack and memory there is none.
    std::vector<TAttributes> stack, dump;
    const std::string stackTitle = std::string(report.Settings().Text(txStack)) + ":";
    // At this point i sits on the empty line that ended the registers. The stack heading must
    // follow, and the next line's first word must be dashes.
    if (i + 2 < lines.size() && lines[i].empty() && lines[i + 1].starts_with(stackTitle) &&
        IsDashLine(lines[i + 2].substr(0, lines[i + 2].find(' ')))) {
        for (i += 3; i < lines.size() && !lines[i].empty(); ++i) {
            const std::string& line = lines[i];
            // Each line reads "address: value", three spaces, then "address: bytes chars". The
            // bytes are the first 48 characters after the second ": ", and the characters start 49
            // characters in.
            const std::size_t first = line.find(": "), memory = line.find("   "),
                              second = line.find(": ", memory);
            if (first == std::string::npos || second == std::string::npos) continue;
            stack.push_back(
                {{"Address", line.substr(0, first)}, {"Value", line.substr(first + 2, memory - first - 2)}});
            const std::string rest = line.substr(second + 2);
            dump.push_back({{"Address", line.substr(memory + 3, second - memory - 3)},
                            {"Bytes", TrimRight(rest.substr(0, 48))},
                            {"Chars", rest.size() > 49 ? rest.substr(49) : ""}});
        }
    }
    // Stack and MemoryDump are always written; without a dump they collapse into empty elements.
    xml.Open("Stack");
    for (const auto& line : stack)
        xml.Empty("Line", line);
    xml.Close("Stack");
    xml.Open("MemoryDump");
    for (const auto& line : dump)
        xml.Empty("Line", line);
    xml.Close("MemoryDump");
    xml.Close("CPU");
}

} // namespace

// For example, '&' becomes "&#038;" and a tab becomes "&#009;". Bytes of 128 and above pass
// through unchanged.
std::string XmlAttributeValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') {
            char escaped[8];
            // The longest escape, "&#" plus three digits plus ";" and the terminating NUL, takes 7
            // bytes of the 8.
            std::snprintf(escaped, sizeof escaped, "&#%03u;", byte);
            value += escaped;
        } else {
            value += c;
        }
    }
    return value;
}

std::string ReportsToXml(const std::vector<std::string>& reports, const TDadeviReportSettings& settings) {
    TXmlWriter xml;
    xml.Open("Doc");
    for (const std::string& text : reports) {
        const TReportReader report(text, settings);
        // front() needs the reader to hold at least one line, the banner.
        const std::string& banner = report.Lines().front();
        // The version is the banner from its eleventh character on; a banner of ten characters or
        // fewer gives an empty version.
        xml.Open("Log", {{"Version", banner.size() > 10 ? banner.substr(10) : ""}});
        std::string reproduce;
        // Runs before the "HoToReproduce" element is written, because it fills reproduce.
        writeGeneral(xml, report, reproduce);
        writeCallStack(xml, report);
        writeTable(xml, report, txModulesTitle, "Modules", "Module",
                   {"Handle", "Name", "Description", "Version", "Size", "Modified", "Path"});
        writeTable(xml, report, txProcessesTitle, "Processes", "Process",
                   {"ID", "Name", "Description", "Version", "Memory", "Priority", "Threads", "Path"});
        writeAssembler(xml, report);
        writeCpu(xml, report);
        if (reproduce.empty())
            xml.Empty("HoToReproduce");
        else
            xml.Empty("HoToReproduce", {{"Text", reproduce}});
        xml.Close("Log");
    }
    xml.Close("Doc");
    return xml.Text();
}

bool WriteXmlCopy(const TLogFile& log, const std::string& xmlFileName,
                  const TDadeviReportSettings& settings) {
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < log.Count(); ++i)
        reports.push_back(log.Report(i));
    std::string ignored;
    // The whole document is built in memory first. The error text from WritePrivateFile is dropped
    // and only success is returned.
    return WritePrivateFile(xmlFileName, ReportsToXml(reports, settings), ignored);
}
