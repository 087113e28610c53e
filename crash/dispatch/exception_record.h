#pragma once

// The value handed to every event of the reporter.
//   crash/dispatch/exception_record.h: TDadeviExceptionRecord.

#include "crash/dispatch/exception_object.h"
#include "crash/options/module_options.h"
#include "crash/symbols/module_info.h"
#include "crash/symbols/stack_entry.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

struct TDadeviExceptionRecord {
    TDadeviExceptionObject* ExceptionObject = nullptr;
    std::uintptr_t ExceptionAddress = 0;
    pid_t ThreadId = 0; // the raising thread
    std::string ReportText;
    TDadeviModulesList* ModulesList = nullptr;
    TDadeviStackList* CallStack = nullptr;
    TDadeviModuleOptionsEx* CurrentModuleOptions = nullptr;
};
