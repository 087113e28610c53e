// The log file reader on text the program does not control: a log edited by hand, cut off
// by a full disk, or not a log at all. Besides not failing, what it reads must come back
// unchanged when written and read again, and the items the rules change must take the
// values written into them.
#include "crash/log/log_file.h"
#include "crash/log/xml_copy.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// A broken property is a finding: it says which, and stops like a crash.
void require(bool condition, const char* property) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", property);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TLogFile log;
    if (!log.ReadText(text)) return 0;

    TLogFile again;
    require(again.ReadText(log.Text()), "the written log reads again");
    require(again.Count() == log.Count(), "as many reports read again");
    for (std::size_t i = 0; i < log.Count(); ++i)
        require(again.Report(i) == log.Report(i), "each report read again as it was");

    const TDadeviTextTable texts{};
    const TDadeviItemName count = GeneralItemName(giCount, texts);
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < log.Count(); ++i) {
        for (const TDadeviGeneralItem item : {giVersionNumber, giId, giEmail})
            if (const auto value = log.ReadItem(i, GeneralItemName(item, texts))) DecodeItemValue(*value);
        if (log.ReadItem(i, count)) {
            require(log.WriteItem(i, count, "12"), "a count found can be written");
            require(log.ReadItem(i, count) == "12", "a count written reads back");
        }
        reports.push_back(log.Report(i));
    }
    ReportsToXml(reports, TDadeviReportSettings{});
    return 0;
}
