/*
 * Builds the modules table of a report and the snapshot it shows. LoadedModules walks the loaded
 * objects with dl_iterate_phdr, takes each one's page-aligned lowest load address as its handle
 * and keeps the modules the list returns for those handles. ModulesTable writes one row per
 * module, in snapshot order.
 */
#include "crash/report/modules_table.h"

#include "crash/report/report_format.h"
#include "crash/report/report_table.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <link.h>

namespace {

std::string hex(std::uintptr_t value) {
    char text[32];
    // Uppercase hex without a prefix or leading zeros, e.g. 0x7F00 gives "7F00".
    std::snprintf(text, sizeof text, "%" PRIXPTR, value);
    return text;
}

} // namespace

std::string ModulesTable(const TDadeviModuleSnapshot& modules, const TDadeviReportSettings& settings) {
    std::vector<TReportTable::TColumn> columns;
    columns.push_back({std::string(settings.Text(txHandle)), 16, true});
    // The remaining headings are consecutive text indices from txModuleFileName to txModulePath;
    // AddRow's values after the handle follow that order.
    for (std::size_t heading = txModuleFileName; heading <= txModulePath; ++heading)
        columns.push_back({std::string(settings.Text(heading))});
    TReportTable table(std::move(columns));
    for (const auto& module : modules) {
        // Null entries are skipped.
        if (!module) continue;
        table.AddRow({hex(module->Handle), FileNameOf(module->FileName), module->FileDescription,
                      module->Version, std::to_string(module->FileSize),
                      module->FileTime != 0 ? FormatFileTime(module->FileTime) : "",
                      FolderOf(module->FileName)});
    }
    return table.Text(settings.Text(txModulesTitle));
}

TDadeviModuleSnapshot LoadedModules(TDadeviModulesList& modules) {
    std::vector<std::uintptr_t> handles;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* context) -> int {
            // Takes the lowest PT_LOAD address rounded down to 4096: a base of 0x7f0000000000 with
            // p_vaddr 0x1040 gives 0x7f0000001000.
            std::uintptr_t lowest = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    lowest = std::min(lowest,
                                      (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) & ~std::uintptr_t(4095));
            // Objects without a PT_LOAD segment are not listed.
            if (lowest != UINTPTR_MAX) static_cast<std::vector<std::uintptr_t>*>(context)->push_back(lowest);
            // Returning 0 lets the walk go on to the next object.
            return 0;
        },
        &handles);
    TDadeviModuleSnapshot snapshot;
    for (const std::uintptr_t handle : handles)
        if (auto module = modules.FindByHandle(handle)) snapshot.push_back(std::move(module));
    return snapshot;
}
