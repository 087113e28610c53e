/*
 * Runs one exception report from start to end. It picks the module options for the raising
 * address, and a matching exception filter may change those options or end the report early. It
 * then captures and resolves the raising thread's stack and delivers a record of it all to the
 * notification. After delivery it updates the reporter's shared count and last message and records
 * a termination request at most once. The record holds pointers to this call's stack list and
 * options, so they are valid only while the call lasts.
 */
#include "crash/capture/dispatcher.h"

#include "crash/capture/exception_filter.h"
#include "crash/capture/module_options_choice.h"
#include "crash/capture/reporter_state.h"
#include "crash/trace/trace.h"

#include <memory>

namespace {

// The raising thread's call stack: from a fault's saved registers, from the live stack the
// raising thread is waiting on, or from the raw stack copy of its raise.
void traceRaisingThread(TReportRun& run, TDadeviModulesList& modules, TDadeviStackList& stack) {
    // Tries the raw copy, then the saved register context, then the stack pointer, and keeps the
    // first one that captures. If none does, the stack list stays empty.
    const TDispatchRequest& request = run.Request;
    auto trace = std::make_unique<TDadeviRawTrace>();
    bool captured = false;
    if (request.FromRawCopy) {
        // The copy is used only if the reporter's raw stack is held for this request's object and
        // thread.
        captured = Reporter().RawStack.UseIfOwnedBy(
            request.Object, run.ThreadId,
            [&](const void* copy, std::size_t size, std::uintptr_t copiedFrom, std::uintptr_t) {
                CaptureRawTraceFromCopy(*trace, request.Address, copy, size, copiedFrom, run.ThreadId);
            });
    }
    if (!captured && request.Context)
        captured = CaptureRawTraceFromContext(*trace, *request.Context, true, run.StackEnd, run.ThreadId);
    if (!captured && request.StackPointer)
        captured = CaptureRawTrace(*trace, request.Address, request.StackPointer, run.StackEnd, run.ThreadId);
    if (!captured) return;
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    AppendRawTrace(modules, *trace, filter, stack);
}

} // namespace

bool RunEventReport(TReportRun& run) {
    TReporterState& state = Reporter();
    // Drops changed modules before this report's trace resolves addresses against the list.
    state.Modules.DropChanged();

    auto options = std::make_shared<TDadeviModuleOptionsEx>();
    options->Assign(ChooseModuleOptions(run.Request.Address, run.Request.CallerModule));

    state.CustomMessage.clear();
    TDadeviFilterAction action = faNone;
    // Exception filters are not applied in web output mode.
    if (options->FiltersEnabled && run.Request.OutputMode != omWeb) {
        if (const TDadeviExceptionFilter* filter =
                FindExceptionFilter(options->Filters, run.Exception, run.Request.Handled)) {
            if (filter->DialogOverride != fdKeep)
                options->DialogKind = filter->DialogOverride == fdNone ? 0 : filter->DialogOverride - 1;
            if (!filter->CustomMessage.empty()) state.CustomMessage = filter->CustomMessage;
            // A filter can end the report here: a handler of nothing returns false, and the
            // framework handler returns true.
            if (filter->Handler == fhNothing) return false;
            if (filter->Handler == fhFramework) return true;
            action = filter->Action;
        }
    }

    TDadeviStackList stack;
    traceRaisingThread(run, state.Modules, stack);

    TDadeviExceptionRecord record;
    record.ExceptionObject = &run.Exception;
    record.ExceptionAddress = run.Request.Address;
    record.ThreadId = run.ThreadId;
    record.ModulesList = &state.Modules;
    record.CallStack = &stack;
    record.CurrentModuleOptions = options.get();

    TEventDelivery delivery{record, run.RunInRaisingThread};
    bool result = false;
    if (!DeliverExceptionNotify(delivery, run.Request.Handled)) return true;

    ++state.ReportCount;
    state.LastExceptionMessage = run.Exception.Message;
    // Replaces control characters other than CR and LF with spaces, so "a\tb" is stored as "a b".
    for (char& c : state.LastExceptionMessage)
        if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') c = ' ';

    // Only the first report with an action requests termination; later reports leave the existing
    // request as it is.
    if (!state.TerminationRequested && action != faNone) {
        state.TerminationRequested = true;
        options->TerminateChoice = action;
    }
    if (options->CallStandardHandler()) result = true;
    return result;
}
