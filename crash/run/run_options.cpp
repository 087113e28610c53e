/*
 * Sets up a run's working options and then lets an exception filter adjust what the run does.
 * ChooseRunOptions must come first, because ApplyExceptionFilter dereferences run.Options.
 * Record.CurrentModuleOptions points into the object run.Options owns, so that pointer is valid
 * only while run.Options holds it.
 */
#include "crash/run/run_options.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/dispatch/run_settings.h"
#include "crash/gui/gui_thread.h"
#include "crash/run/exception_filter.h"
#include "crash/run/module_options_choice.h"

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
        // Other overrides map to their enum value minus one: an override valued 3 gives dialog
        // kind 2.
        return static_cast<int>(dialog) - 1;
    }
}

void ApplyExceptionFilter(TReportRunContext& run) {
    TReporterState& state = Reporter();
    // The message is cleared on every run, so one left from an earlier filter match does not carry
    // over.
    state.CustomMessage.clear();
    run.DialogKind = run.Options->DialogKind;
    // Web output mode never consults filters, and the options' DialogKind stays in force.
    if (!run.Options->FiltersEnabled || run.Run.Request.OutputMode == omWeb) return;
    const TDadeviExceptionFilter* filter =
        FindExceptionFilter(run.Options->Filters, run.Run.Exception, run.Run.Request.Handled);
    if (!filter) return;
    run.DialogKind = DialogKindOfFilter(filter->DialogOverride, run.DialogKind);
    if (!filter->CustomMessage.empty()) state.CustomMessage = filter->CustomMessage;
    run.Handler = filter->Handler;
    run.FilterAction = filter->Action;
}
