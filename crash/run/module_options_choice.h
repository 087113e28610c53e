#pragma once

// Which module's options are in force for an exception.
//   crash/run/module_options_choice.h: ChooseModuleOptions.

#include "crash/options/module_options.h"

#include <cstdint>

// The options of the module holding the exception address; when it has none, those of the
// caller's module; else the main program's. UseMainModuleOptions in the main program's
// options makes them always the main program's. A library module has options when its file
// carries the options section.
TDadeviModuleOptions ChooseModuleOptions(std::uintptr_t exceptionAddress, std::uintptr_t callerModule);
