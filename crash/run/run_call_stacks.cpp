/*
 * Collects the call stacks of a report run into run.Stack and gives each traced thread a title in
 * run.ThreadTitles: the raising thread first, from whichever source its request carries, then
 * every other selected thread in the order of the run.Threads snapshot. Pausing uses the same
 * snapshot and the same exclusions (id 0, the raising thread, the reporter's threads) but keeps
 * its threads in run.PausedThreads. TraceRaisingThread computes ReportId from run.Stack as it
 * stands, so it must run before TraceOtherThreads, or the other threads' frames would change the
 * ID.
 */
#include "crash/run/run_call_stacks.h"

#include "crash/dispatch/exception_classes.h"
#include "crash/dispatch/exception_object.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/report_id.h"
#include "crash/run/report_inputs.h"
#include "crash/trace/trace.h"
#include "crash/watch/freeze_watch.h"
#include "crash/watch/run_time_limit.h"

#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <typeinfo>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Tries the sources in order and stops at the first that yields a trace: the raw copy, only when
// the request asks for it and the copy belongs to this object and thread; then the saved register
// context; then the address and stack pointer. False when none applies.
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

// The name the thread gave itself (pthread_setname_np), as the system shows it; empty when
// the thread has gone.
std::string threadName(pid_t threadId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(threadId));
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    char name[32];
    // A failed read returns -1, which the next line turns into an empty name.
    const ssize_t length = read(file, name, sizeof name);
    close(file);
    // The kernel ends the name with a newline; trailing newlines and NULs are dropped before the
    // bytes are checked.
    std::string text(name, length > 0 ? static_cast<std::size_t>(length) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    // Any byte may be in a name; the table's bars and line ends may not.
    for (char& c : text)
        if (c == '|' || static_cast<unsigned char>(c) < 32) c = '?';
    return text;
}

TDadeviThreadDescription describeThread(const TDadeviThreadInfo& info) {
    TDadeviThreadDescription title;
    title.ThreadId = info.ThreadId;
    title.MainThread = info.ThreadId == Reporter().MainThreadId;
    // getpriority may return -1 as a real nice value, so only errno tells whether the call failed.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(info.ThreadId));
    title.PriorityKnown = errno == 0;
    title.Priority = nice;
    // The dynamic class: a subclass without its own meta-object would otherwise be "QThread".
    if (info.FrameworkThread && !title.MainThread) {
        title.ClassName = ClassNameOf(typeid(*info.FrameworkThread));
        const std::string anonymous = "(anonymous namespace)::";
        // Removes every occurrence, so "(anonymous namespace)::Loader" becomes "Loader".
        for (std::size_t at; (at = title.ClassName.find(anonymous)) != std::string::npos;)
            title.ClassName.erase(at, anonymous.size());
    }
    // The thread name is put in parentheses after the class: "Loader (io)", or just "(io)" when
    // there is no class name.
    if (const std::string name = threadName(info.ThreadId); !name.empty())
        title.ClassName += (title.ClassName.empty() ? "(" : " (") + name + ")";
    return title;
}

// A thread missing from the snapshot still gets a description: an entry with only its id, so the
// title has its id, priority and system name but no class.
TDadeviThreadInfo registryEntry(const TReportRunContext& run, pid_t threadId) {
    for (const TDadeviThreadInfo& info : run.Threads)
        if (info.ThreadId == threadId) return info;
    TDadeviThreadInfo unknown;
    unknown.ThreadId = threadId;
    return unknown;
}

bool selectedForTracing(const TDadeviModuleOptions& options, const TDadeviThreadInfo& info) {
    // The main thread counts as a framework thread here, even when it has no framework thread
    // object.
    return options.StackFlag(info.IsFrameworkThread() || info.ThreadId == Reporter().MainThreadId
                                 ? stTraceFrameworkThreads
                                 : stTracePlainThreads);
}

bool selectedForPausing(const TDadeviModuleOptions& options, const TDadeviThreadInfo& info) {
    const bool main = info.ThreadId == Reporter().MainThreadId;
    // This flag overrides the framework-thread flag for the main thread only.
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
    // Leading frames inside the module that holds abort are skipped, but the last frame is always
    // kept. A frame without a module ends the skip. For example, with frames [libc, libc, app],
    // first becomes 2 and only the app frame stays.
    while (first + 1 < stack.size() && stack[first].Module && stack[first].Module->Contains(abortAddress))
        ++first;
    stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace

bool IsReporterThread(pid_t threadId) {
    // gettid() is the calling thread, the one doing the run.
    return threadId == gettid() || threadId == FreezeThreadId() || threadId == RunTimeLimitThreadId();
}

void TraceRaisingThread(TReportRunContext& run) {
    const TReportRun& raising = run.Run;
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    // A leak stack takes precedence over a trace taken earlier, and a fresh capture is the last
    // resort. When the capture fails, run.Stack stays empty.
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
    // The raising thread's title is always added, even when no frame was captured.
    run.ThreadTitles.push_back(describeThread(registryEntry(run, raising.ThreadId)));
    // The ID is computed after the abort frames are dropped, so those library frames do not change
    // it.
    run.ReportId = ComputeReportId(ReportTypeName(ExceptionDescriptionOf(run)), run.Stack);
}

void TraceOtherThreads(TReportRunContext& run) {
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    // Every stack is copied first, through one helper, and resolved once it has gone.
    std::vector<std::pair<const TDadeviThreadInfo*, std::unique_ptr<TDadeviRawTrace>>> captured;
    {
        TPausedThreads holder;
        // captured keeps pointers into run.Threads, so run.Threads must not change until the loop
        // below ends.
        for (const TDadeviThreadInfo& info : run.Threads) {
            if (info.ThreadId == 0 || info.ThreadId == run.Run.ThreadId || IsReporterThread(info.ThreadId) ||
                !selectedForTracing(*run.Options, info))
                continue;
            auto trace = std::make_unique<TDadeviRawTrace>();
            // From the thread's own program counter: a stale return address is no top of its stack.
            if (CaptureOtherThread(holder, info.ThreadId, info.StackBase, *trace, true))
                captured.emplace_back(&info, std::move(trace));
        }
    }
    // Resolution runs only after holder's block has closed. Each thread's frames are appended in
    // registry order, with its title in the same order.
    for (const auto& [info, trace] : captured) {
        AppendRawTrace(Reporter().Modules, *trace, filter, run.Stack);
        run.ThreadTitles.push_back(describeThread(*info));
    }
}

void PauseOtherThreads(TReportRunContext& run) {
    for (const TDadeviThreadInfo& info : run.Threads) {
        if (info.ThreadId == 0 || info.ThreadId == run.Run.ThreadId || IsReporterThread(info.ThreadId) ||
            !selectedForPausing(*run.Options, info))
            continue;
        // The threads stay in run.PausedThreads after this returns; nothing here releases them.
        run.PausedThreads.Pause(info.ThreadId);
    }
}
