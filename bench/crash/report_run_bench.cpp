// One complete report run as a program meets it (the dispatcher, the report thread and every
// step of the run) with dialog kind 0 and the log on, warm, against resolving the same call
// stack alone. Prints the median and the best of each and the ratio of the medians.
// Usage: dadevi-report-run-bench [rounds] [ptrace|signal] [threads]: how the report pauses the
// other threads (the ptrace helper, or the pause signal as where ptrace is refused), and how
// many other threads wait in poll() meanwhile (none by default).
#include "crash/dispatch/reporter_state.h"
#include "crash/entry/exception_manager.h"
#include "crash/trace/thread_tracer.h"
#include "crash/trace/trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double milliseconds(TClock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A report made some calls deep, as from inside the program's own handlers; "alone" traces
// and resolves that same place's call stack instead.
__attribute__((noinline)) std::size_t ReportFromDepth(int depth, bool alone) {
    if (depth > 0) {
        const std::size_t entries = ReportFromDepth(depth - 1, alone);
        asm volatile(""); // keeps the call from becoming a jump
        return entries;
    }
    if (alone) {
        TDadeviStackList stack;
        TDadeviTraceFilter filter;
        filter.RaisingThread = true;
        TraceCurrentThread(Reporter().Modules, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                           filter, stack);
        return stack.size();
    }
    try {
        throw std::runtime_error("Reported by the benchmark");
    } catch (const std::exception&) {
        ExceptionManager(nullptr, nullptr, 1, nullptr);
    }
    return 0;
}

double timed(bool alone) {
    const TClock::time_point start = TClock::now();
    ReportFromDepth(16, alone);
    return milliseconds(TClock::now() - start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const bool bySignal = argc > 2 && std::string(argv[2]) == "signal";
    SetPauseWithTracer(!bySignal);
    const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    std::vector<std::thread> waiting;
    int stop[2];
    if (pipe(stop) != 0) return 1;
    for (int i = 0; i < threads; ++i)
        waiting.emplace_back([&stop] {
            pollfd ready{stop[0], POLLIN, 0};
            poll(&ready, 1, -1);
        });
    char folder[] = "/tmp/dadevi-report-run-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    TDadeviModuleOptions& options = Reporter().MainOptions;
    options.DialogKind = 0;
    options.LogEnabled = true;
    options.LogLocation = std::string(folder) + "/bench.dlf";
    options.BurstAction = 0;

    // Warm: modules entered, debug information read, and the log at its limit of reports.
    for (int run = 0; run <= options.LogMaxReports; ++run)
        timed(false);
    const std::size_t entries = ReportFromDepth(16, true);

    std::vector<double> runs, alone;
    for (int round = 0; round < rounds; ++round) {
        runs.push_back(timed(false));
        alone.push_back(timed(true));
    }
    std::filesystem::remove_all(folder);
    close(stop[1]);
    for (std::thread& thread : waiting)
        thread.join();
    std::printf("call stack of %zu entries, %d rounds, %d other threads paused by %s\n", entries, rounds,
                threads, bySignal ? "signal" : "ptrace");
    std::printf("resolving the call stack alone: median %.3f ms, best %.3f ms\n", median(alone),
                *std::min_element(alone.begin(), alone.end()));
    std::printf("complete report run, log on:    median %.3f ms, best %.3f ms\n", median(runs),
                *std::min_element(runs.begin(), runs.end()));
    std::printf("ratio report run / resolving (medians): %.1f (target <= 10)\n",
                median(runs) / median(alone));
    return 0;
}
