#pragma once

// A report's input built from a real trace of the calling program's own code, the
// machine's items and the process's modules, with the "fault" at a given address: shared
// by the bug report tests and their child program.
#include "crash/report/bug_report.h"
#include "crash/report/report_items.h"
#include "crash/report/system_items.h"
#include "crash/symbols/resolve.h"
#include "crash/trace/trace.h"

#include <ucontext.h>
#include <unistd.h>

namespace {

TDadeviModulesList& Modules() {
    static TDadeviModulesList modules;
    return modules;
}

TDadeviReportInput InputAt(std::uintptr_t address) {
    TDadeviReportInput input;
    input.Exception.ClassName = "EAccessViolation";
    input.Exception.Message = "Access violation at address 0000000000000000 in module 'bug_report_test'";
    input.Exception.Address = address;
    input.Exception.ThreadId = gettid();
    input.StartTime = 1717416000;
    input.ExceptionTime = 1717416000 + 3903;
    CollectSystemItems(input.General);
    TDadeviTraceFilter filter;
    filter.RaisingThread = true;
    TraceCurrentThread(Modules(), address, filter, input.Stack);
    input.Threads.push_back({gettid(), true, 0, "", true});
    input.Modules = LoadedModules(Modules());
    input.Processes = ListProcesses();
    input.Code = ReadCodeWindow(address);
    input.LocateCode = [](std::uintptr_t at) {
        TDadeviStackEntry entry;
        entry.Address = at;
        ResolveAddress(Modules(), entry);
        return entry;
    };
    ucontext_t context{};
    getcontext(&context);
    input.Registers = RegistersFromContext(context);
    input.Memory = ReadMemoryDump(input.Registers.Values[rgRsp], address);
    return input;
}

} // namespace
