// The log file reader on text the program does not control: a log edited by hand, cut off
// by a full disk, or not a log at all. Besides not failing, what it reads must come back
// unchanged when written and read again, and the items the rules change must take the
// values written into them.
#include "crash/log/log_file.h"
#include "crash/log/xml_copy.h"
#include "crash/report/log_item.h"
#include "crash/report/report_items.h"

#include "fuzz_property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TLogFile log;
    if (!log.ReadText(text)) return 0;

    TLogFile again;
    RequireProperty(again.ReadText(log.Text()), "the written log reads again");
    RequireProperty(again.Count() == log.Count(), "as many reports read again");
    for (std::size_t i = 0; i < log.Count(); ++i)
        RequireProperty(again.Report(i) == log.Report(i), "each report read again as it was");

    const TDadeviTextTable texts{};
    const TDadeviItemName count = GeneralItemName(giCount, texts);
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < log.Count(); ++i) {
        for (const TDadeviGeneralItem item : {giVersionNumber, giId, giEmail})
            if (const auto value = log.ReadItem(i, GeneralItemName(item, texts))) DecodeItemValue(*value);
        if (log.ReadItem(i, count)) {
            RequireProperty(log.WriteItem(i, count, "12"), "a count found can be written");
            RequireProperty(log.ReadItem(i, count) == "12", "a count written reads back");
        }
        reports.push_back(log.Report(i));
    }
    ReportsToXml(reports, TDadeviReportSettings{});
    return 0;
}
