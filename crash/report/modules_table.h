#pragma once

// The modules section of a report.
//   crash/report/modules_table.h: ModulesTable, LoadedModules.

#include "crash/report/report_settings.h"
#include "crash/symbols/module_info.h"

#include <memory>
#include <string>
#include <vector>

using TDadeviModuleSnapshot = std::vector<std::shared_ptr<const TDadeviModuleInfo>>;

std::string ModulesTable(const TDadeviModuleSnapshot& modules, const TDadeviReportSettings& settings);

// Every module loaded now, entered into the list, in the loader's order.
TDadeviModuleSnapshot LoadedModules(TDadeviModulesList& modules);
