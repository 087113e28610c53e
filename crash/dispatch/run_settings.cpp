/*
 * Derives the report builder's settings from a module's options. It also names the log file from
 * those settings, the host name and the program's path.
 */
#include "crash/dispatch/run_settings.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/log/log_file_name.h"
#include "crash/report/general_section.h"

#include <unistd.h>

TDadeviReportSettings ReportSettingsOf(const TDadeviModuleOptions& options, bool windowed) {
    TDadeviReportSettings settings;
    settings.LogFlags = options.LogFlags;
    settings.StackFlags = options.StackFlags;
    settings.GeneralItems = options.GeneralItems;
    // Without windows, the bits from giFormClass through giControlText are cleared from the items
    // mask.
    if (!windowed)
        for (unsigned item = giFormClass; item <= giControlText; ++item)
            settings.GeneralItems &= ~(std::uint64_t{1} << item);
    settings.SendFlags = options.SendFlags;
    settings.LogMaxReports = options.LogMaxReports;
    settings.LogLocation = options.LogLocation;
    settings.Texts = options.Texts;
    return settings;
}

std::string RunLogFileName(const TDadeviModuleOptions& options) {
    char host[256] = {};
    // A failed lookup leaves an empty host name. One byte is held back, so the zero-filled buffer
    // stays terminated even when the name is truncated.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::string program = Reporter().ProgramFile;
    // Until start-up has recorded the program file, the executable's link is read directly.
    if (program.empty()) {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length > 0) program.assign(path, static_cast<std::size_t>(length));
    }
    return LogFileName(ReportSettingsOf(options, false), program, host);
}
