#include "crash/run/run_call_stacks.h"

#include "crash/dispatch/exception_classes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/report_id.h"
#include "crash/run/report_inputs.h"
#include "crash/trace/trace.h"
#include "crash/watch/freeze_watch.h"
#include "crash/watch/run_time_limit.h"

#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool captureRaisingThread(const TReportRun& run, TDadeviRawTrace& trace) {
    const TDispatchRequest& request = run.Request;
    if (request.FromRawCopy &&
        Reporter().RawStack.UseIfOwnedBy(
            request.Object, run.ThreadId,
            [&](const void* copy, std::size_t size, std::uintptr_t copiedFrom, std::uintptr_t) {
                CaptureRawTraceFromCopy(trace, request.Address, copy, size, copiedFrom, run.ThreadId);
            }))
        return true;
    if (request.Context &&
        CaptureRawTraceFromContext(trace, *request.Context, true, run.StackEnd, run.ThreadId))
        return true;
    return request.StackPointer &&
           CaptureRawTrace(trace, request.Address, request.StackPointer, run.StackEnd, run.ThreadId);
}

TDadeviThreadDescription describeThread(const TDadeviThreadInfo& info) {
    TDadeviThreadDescription title;
    title.ThreadId = info.ThreadId;
    title.MainThread = info.ThreadId == Reporter().MainThreadId;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(info.ThreadId));
    title.PriorityKnown = errno == 0;
    title.Priority = nice;
    if (info.FrameworkThread && !title.MainThread)
        title.ClassName = info.FrameworkThread->metaObject()->className();
    return title;
}

TDadeviThreadInfo registryEntry(const TReportRunContext& run, pid_t threadId) {
    for (const TDadeviThreadInfo& info : run.Threads)
        if (info.ThreadId == threadId) return info;
    TDadeviThreadInfo unknown;
    unknown.ThreadId = threadId;
    return unknown;
}

bool selectedForTracing(const TDadeviModuleOptions& options, const TDadeviThreadInfo& info) {
    return options.StackFlag(info.IsFrameworkThread() || info.ThreadId == Reporter().MainThreadId
                                 ? stTraceFrameworkThreads
                                 : stTracePlainThreads);
}

bool selectedForPausing(const TDadeviModuleOptions& options, const TDadeviThreadInfo& info) {
    const bool main = info.ThreadId == Reporter().MainThreadId;
    if (main && options.ThreadFlag(tfNeverPauseMainThread)) return false;
    return options.ThreadFlag(info.IsFrameworkThread() || main ? tfPauseFrameworkThreads
                                                               : tfPausePlainThreads);
}

// abort() shows its own path first (raise and pthread_kill in the C library): the stack
// starts at the program's caller of abort, as it starts at the raise site for the
// reporter's own frames.
void dropTheAbortPath(TDadeviStackList& stack) {
    const auto abortAddress = reinterpret_cast<std::uintptr_t>(&std::abort);
    std::size_t first = 0;
    while (first + 1 < stack.size() && stack[first].Module && stack[first].Module->Contains(abortAddress))
        ++first;
    stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace

bool IsReporterThread(pid_t threadId) {
    return threadId == gettid() || threadId == FreezeThreadId() || threadId == RunTimeLimitThreadId();
}

void TraceRaisingThread(TReportRunContext& run) {
    const TReportRun& raising = run.Run;
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    if (raising.Request.LeakStack) {
        run.Stack = *raising.Request.LeakStack;
    } else if (raising.Request.Trace) {
        AppendRawTrace(Reporter().Modules, *raising.Request.Trace, filter, run.Stack);
    } else {
        auto trace = std::make_unique<TDadeviRawTrace>();
        if (captureRaisingThread(raising, *trace))
            AppendRawTrace(Reporter().Modules, *trace, filter, run.Stack);
    }
    // Raised by the thread itself (abort, raise), not sent from outside.
    if (const auto* abort = raising.Exception.As<EProgramAbort>(); abort && abort->Code == SI_TKILL)
        dropTheAbortPath(run.Stack);
    run.ThreadTitles.push_back(describeThread(registryEntry(run, raising.ThreadId)));
    run.ReportId = ComputeReportId(ReportTypeName(ExceptionDescriptionOf(run)), run.Stack);
}

void TraceOtherThreads(TReportRunContext& run) {
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    for (const TDadeviThreadInfo& info : run.Threads) {
        if (info.ThreadId == 0 || info.ThreadId == run.Run.ThreadId || IsReporterThread(info.ThreadId) ||
            !selectedForTracing(*run.Options, info))
            continue;
        if (TraceOtherThread(Reporter().Modules, info.ThreadId, info.StackBase, filter, run.Stack))
            run.ThreadTitles.push_back(describeThread(info));
    }
}

void PauseOtherThreads(TReportRunContext& run) {
    for (const TDadeviThreadInfo& info : run.Threads) {
        if (info.ThreadId == 0 || info.ThreadId == run.Run.ThreadId || IsReporterThread(info.ThreadId) ||
            !selectedForPausing(*run.Options, info))
            continue;
        run.PausedThreads.Pause(info.ThreadId);
    }
}
