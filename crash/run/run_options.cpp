#include "crash/run/run_options.h"

#include "crash/capture/exception_filter.h"
#include "crash/capture/module_options_choice.h"
#include "crash/capture/reporter_state.h"
#include "crash/log/log_file_name.h"
#include "crash/report/general_section.h"
#include "crash/run/gui_thread.h"

#include <unistd.h>

void ChooseRunOptions(TReportRunContext& run) {
    run.Options = std::make_shared<TDadeviModuleOptionsEx>();
    run.Options->Assign(ChooseModuleOptions(run.Run.Request.Address, run.Run.Request.CallerModule));
    // A leak report has no place of a fault to disassemble.
    if (run.Run.Request.LeakStack) run.Options->LogFlags &= ~(1u << lfAssemblerAndCpu);
    run.Record.CurrentModuleOptions = run.Options.get();
    run.Settings = ReportSettingsOf(*run.Options, HasWidgetApplication());
    run.LogFileName = RunLogFileName(*run.Options);
}

int DialogKindOfFilter(TDadeviFilterDialog dialog, int current) {
    switch (dialog) {
    case fdNone:
        return 0;
    case fdKeep:
        return current;
    default:
        return static_cast<int>(dialog) - 1;
    }
}

void ApplyExceptionFilter(TReportRunContext& run) {
    TReporterState& state = Reporter();
    state.CustomMessage.clear();
    run.DialogKind = run.Options->DialogKind;
    if (!run.Options->FiltersEnabled || run.Run.Request.OutputMode == omWeb) return;
    const TDadeviExceptionFilter* filter =
        FindExceptionFilter(run.Options->Filters, run.Run.Exception, run.Run.Request.Handled);
    if (!filter) return;
    run.DialogKind = DialogKindOfFilter(filter->DialogOverride, run.DialogKind);
    if (!filter->CustomMessage.empty()) state.CustomMessage = filter->CustomMessage;
    run.Handler = filter->Handler;
    run.FilterAction = filter->Action;
}

TDadeviReportSettings ReportSettingsOf(const TDadeviModuleOptions& options, bool windowed) {
    TDadeviReportSettings settings;
    settings.LogFlags = options.LogFlags;
    settings.StackFlags = options.StackFlags;
    settings.GeneralItems = options.GeneralItems;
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
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::string program = Reporter().ProgramFile;
    if (program.empty()) {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length > 0) program.assign(path, static_cast<std::size_t>(length));
    }
    return LogFileName(ReportSettingsOf(options, false), program, host);
}
