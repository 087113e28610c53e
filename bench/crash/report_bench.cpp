// One complete report with the log on (no dialog), warm, against resolving the same call
// stack alone, so that the cost of the report machinery itself shows. Prints the best of
// each and the ratio. Usage: report_bench [rounds]
#include "crash/log/log_rules.h"
#include "crash/report/bug_report.h"
#include "crash/report/system_items.h"
#include "crash/symbols/resolve.h"
#include "crash/trace/trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ucontext.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

TDadeviModulesList modules;

__attribute__((noinline)) std::uintptr_t PlaceOfFault() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

double Seconds(TClock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Resolving the captured stack: what every report needs before anything is written.
TDadeviStackList Resolve(const TDadeviRawTrace& raw) {
    TDadeviStackList stack;
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    AppendRawTrace(modules, raw, filter, stack);
    return stack;
}

// The report of the same capture: resolution, the machine's items, modules, processes,
// code and registers, the text and the log file (32 reports kept, written to the disk).
void Report(const TDadeviRawTrace& raw, std::uintptr_t address, const ucontext_t& context,
            const std::string& log) {
    TDadeviReportInput input;
    input.Exception = {true, "EAccessViolation", "Access violation", address, gettid()};
    input.StartTime = std::time(nullptr) - 60;
    input.ExceptionTime = std::time(nullptr);
    input.Stack = Resolve(raw);
    CollectSystemItems(input.General);
    input.Modules = LoadedModules(modules);
    input.Processes = ListProcesses();
    input.Code = ReadCodeWindow(address);
    input.LocateCode = [](std::uintptr_t at) {
        TDadeviStackEntry entry;
        entry.Address = at;
        ResolveAddress(modules, entry);
        return entry;
    };
    input.Registers = RegistersFromContext(context);
    input.Memory = ReadMemoryDump(input.Registers.Values[rgRsp], address);
    const TDadeviBugReport report = BuildBugReport(input);
    // With the default options duplicates are not counted: every report is saved.
    std::string error;
    SaveReportToLog(log, report.Text, input.Settings.LogMaxReports, error);
}

// A capture made some calls deep, as a fault inside the program's handlers would be.
__attribute__((noinline)) void CaptureAtDepth(int depth, TDadeviRawTrace& raw, ucontext_t& context) {
    if (depth > 0) {
        CaptureAtDepth(depth - 1, raw, context);
        asm volatile(""); // keeps the call from becoming a jump
        return;
    }
    getcontext(&context);
    CaptureRawTraceFromContext(raw, context, false, 0, gettid());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::uintptr_t address = PlaceOfFault();
    ucontext_t context{};
    TDadeviRawTrace raw;
    CaptureAtDepth(16, raw, context);

    char folder[] = "/tmp/dadevi-report-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string log = std::string(folder) + "/report_bench.dlf";

    // Warm: modules entered, debug information loaded, files cached.
    Resolve(raw);
    Report(raw, address, context, log);

    double resolveBest = 1e9, reportBest = 1e9;
    std::size_t entries = 0;
    for (int round = 0; round < rounds; ++round) {
        TClock::time_point start = TClock::now();
        entries = Resolve(raw).size();
        resolveBest = std::min(resolveBest, Seconds(TClock::now() - start));
        start = TClock::now();
        Report(raw, address, context, log);
        reportBest = std::min(reportBest, Seconds(TClock::now() - start));
    }
    std::filesystem::remove_all(folder);
    std::printf("call stack of %zu entries, best of %d rounds\n", entries, rounds);
    std::printf("resolving the call stack alone: %.3f ms\n", resolveBest * 1000);
    std::printf("complete report with the log:   %.3f ms\n", reportBest * 1000);
    std::printf("ratio report / resolving: %.1f\n", reportBest / resolveBest);
    return 0;
}
