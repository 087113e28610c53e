#include "crash/run/report_inputs.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/gui/gui_thread.h"
#include "crash/report/report_format.h"
#include "crash/report/system_items.h"
#include "crash/report/window_items.h"
#include "crash/symbols/resolve.h"

#include <QCoreApplication>
#include <exception>
#include <sstream>
#include <unistd.h>

namespace {

// The registers of the raising thread when its context is known (a fault, a frozen main
// thread); a thrown exception only leaves its stack pointer.
void readRegistersAndMemory(const TReportRunContext& run, TDadeviReportInput& input) {
    const TDispatchRequest& request = run.Run.Request;
    std::uintptr_t stackPointer = request.StackPointer;
    if (request.Context) {
        input.Registers = RegistersFromContext(*request.Context);
        stackPointer = input.Registers.Values[rgRsp];
    }
    if (stackPointer != 0) input.Memory = ReadMemoryDump(stackPointer, request.Address);
}

void readCode(const TReportRunContext& run, TDadeviReportInput& input) {
    const std::uintptr_t address = run.Run.Request.Address;
    if (address == 0 || !run.Settings.LogFlag(lfAssemblerAndCpu)) return;
    input.Code = ReadCodeWindow(address);
    input.LocateCode = [](std::uintptr_t at) {
        TDadeviStackEntry entry;
        entry.Address = at;
        ResolveAddress(Reporter().Modules, entry);
        return entry;
    };
}

// Items of the general section that the report run knows: start, version, link time,
// the e-mail address typed by the user, and what the program's windows show.
void collectRunItems(TReportRunContext& run, TDadeviGeneralValues& values) {
    CollectSystemItems(values);
    values[giVersionNumber] = ProgramVersion();
    // The link time that the build step stored; the file's own time says when it was
    // copied or installed, not built.
    if (const std::int64_t built = Reporter().MainOptions.BuildTime; built != 0)
        values[giCompilationDate] = FormatReportDate(static_cast<std::time_t>(built));
    values[giEmail] = Reporter().UserEmail;
    if (HasWidgetApplication()) run.Gui.Run([&values] { CollectWindowItems(values); });
}

} // namespace

TDadeviExceptionDescription ExceptionDescriptionOf(const TReportRunContext& run) {
    const TDadeviExceptionObject& exception = run.Run.Exception;
    TDadeviExceptionDescription description;
    description.IsObject = exception.As<std::exception>() != nullptr;
    description.ClassName = exception.ClassName;
    description.Message = exception.Message;
    description.Address = run.Run.Request.Address;
    description.ThreadId = run.Run.ThreadId;
    return description;
}

std::string ReportTypeName(const TDadeviExceptionDescription& exception) {
    return exception.IsObject ? exception.ClassName : "Unknown exception type";
}

void RefreshModulesAndProcesses(TReportRunContext& run) {
    if (!run.Settings.LogFlag(lfModulesAndProcesses)) return;
    run.Modules = LoadedModules(Reporter().Modules);
    run.Processes = ListProcesses();
}

void BuildReportText(TReportRunContext& run) {
    TDadeviReportInput input;
    input.Settings = run.Settings;
    input.Exception = ExceptionDescriptionOf(run);
    input.StartTime = ProcessStartTime();
    input.ExceptionTime = run.ExceptionTime;
    collectRunItems(run, input.General);
    input.Stack = run.Stack;
    input.Threads = run.ThreadTitles;
    input.Modules = run.Modules;
    input.Processes = run.Processes;
    readCode(run, input);
    readRegistersAndMemory(run, input);
    TDadeviBugReport report = BuildBugReport(input);
    run.Record.ReportText = std::move(report.Text);
    run.ReportId = std::move(report.Id);
}

namespace {

std::time_t readProcessStartTime() {
    // Field 22 of the process's stat line counts clock ticks from the system's start, whose
    // time is the "btime" line of /proc/stat.
    const std::string stat = ReadTextFile("/proc/self/stat");
    const std::size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos) return 0;
    std::istringstream fields(stat.substr(afterName + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int number = 3; fields >> field; ++number)
        if (number == 22) {
            startTicks = std::stoull(field);
            break;
        }
    std::istringstream system(ReadTextFile("/proc/stat"));
    std::string line;
    while (std::getline(system, line))
        if (line.rfind("btime ", 0) == 0) {
            const long ticksPerSecond = sysconf(_SC_CLK_TCK);
            return static_cast<std::time_t>(std::stoll(line.substr(6)) +
                                            static_cast<long long>(startTicks) /
                                                (ticksPerSecond > 0 ? ticksPerSecond : 100));
        }
    return 0;
}

} // namespace

std::time_t ProcessStartTime() {
    static const std::time_t start = readProcessStartTime();
    return start;
}

std::string ProgramVersion() {
    // The version the build stored in the program file, else the one the program declares.
    std::string version = Reporter().MainOptions.ProgramVersion;
    if (version.empty()) version = QCoreApplication::applicationVersion().toStdString();
    return version == "0.0.0.0" ? std::string() : version;
}
