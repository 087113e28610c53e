/*
 * Turns the plain values of TDadeviReportInput into the report text and its id. The exception's
 * items are filled into a copy of the general values. The general, call stack, modules, processes,
 * assembler and CPU sections then follow in a fixed order. A section turned off by the log flags
 * still writes its header, so the sections keep the same order.
 */
#include "crash/report/bug_report.h"

#include "crash/ground/optional_library.h"
#include "crash/report/log_item.h"
#include "crash/report/report_format.h"
#include "crash/report/report_id.h"
#include "crash/report/report_table.h"
#include "crash/symbols/module_info.h"

#include <algorithm>

namespace {

// When a first stack entry has the same address, it supplies its module directly. Otherwise the
// first module in the snapshot that contains the address is taken. Address 0 finds no module.
std::shared_ptr<const TDadeviModuleInfo> moduleOf(const TDadeviReportInput& input, std::uintptr_t address) {
    if (address == 0) return nullptr;
    for (const TDadeviStackEntry& entry : input.Stack)
        if (entry.FirstEntry && entry.Address == address && entry.Module) return entry.Module;
    for (const auto& module : input.Modules)
        if (module && module->Contains(address)) return module;
    return nullptr;
}

// The description is added only when it differs from the file name, giving "name - (description)".
std::string nameWithDescription(const TDadeviModuleInfo& module) {
    std::string name = FileNameOf(module.FileName);
    if (!module.FileDescription.empty() && module.FileDescription != name)
        name += " - (" + module.FileDescription + ")";
    return name;
}

void fillExceptionItems(const TDadeviReportInput& input, const std::string& id,
                        TDadeviGeneralValues& values) {
    const TDadeviExceptionDescription& exception = input.Exception;
    values[giStartDate] = input.StartTime != 0 ? FormatReportDate(input.StartTime) : "";
    values[giUpTime] = FormatDuration(input.ExceptionTime - input.StartTime);
    values[giExceptionDate] = FormatReportDate(input.ExceptionTime);
    values[giAddress] = exception.Address != 0 ? FormatAddress(exception.Address) : "";
    values[giModuleName].clear();
    values[giModuleVersion].clear();
    if (const auto module = moduleOf(input, exception.Address)) {
        values[giModuleName] = nameWithDescription(*module);
        values[giModuleVersion] = module->Version;
    }
    values[giType] = exception.IsObject ? exception.ClassName : "Unknown exception type";
    std::string message = exception.IsObject ? exception.Message : "Unknown error message.";
    // Trailing line breaks are cut before the period rule applies: "Disk full\r\n" becomes "Disk
    // full.", "Done." stays as it is, and an empty message becomes ".".
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
        message.pop_back();
    if (message.empty() || message.back() != '.') message += '.';
    values[giMessage] = message;
    values[giId] = id;
    // A report built here always counts as new and seen once, and any note from the input is
    // dropped.
    values[giCount] = "1";
    values[giStatus] = "New";
    values[giNote].clear();
}

} // namespace

TDadeviBugReport BuildBugReport(const TDadeviReportInput& input) {
    const TDadeviReportSettings& settings = input.Settings;
    TDadeviBugReport report;
    // The id uses the same type text as item giType, so a thrown non-object gives the same id
    // input for the same stack.
    report.Id = ComputeReportId(
        input.Exception.IsObject ? input.Exception.ClassName : "Unknown exception type", input.Stack);

    TDadeviGeneralValues values = input.General;
    fillExceptionItems(input, report.Id, values);
    std::string text = GeneralSection(values, settings) + std::string(kCrLf);
    // Without libdw and libelf the stack names only modules and addresses (and what map files
    // tell): the reader learns why.
    std::string whyNot;
    // When the debug-information library fails to load, the reason becomes a title row above the
    // call stack.
    const std::string note = LoadOptionalLibrary(EOptionalLibrary::Dw, &whyNot)
                                 ? std::string()
                                 : "No debug information could be read (" + whyNot + ").";
    text += CallStackTable(input.Stack, input.Exception.ThreadId, input.Threads, settings, note);
    if (settings.LogFlag(lfModulesAndProcesses)) {
        text += ModulesTable(input.Modules, settings);
        text += ProcessesTable(input.Processes, settings);
    } else {
        text += EmptySectionHeader(settings.Text(txModulesTitle));
        text += EmptySectionHeader(settings.Text(txProcessesTitle));
    }
    std::vector<std::string> listing;
    // With the flag off or with no address, the listing stays empty and only the assembler header
    // is written.
    if (settings.LogFlag(lfAssemblerAndCpu) && input.Exception.Address != 0)
        listing = AssemblerListing(input.Code, input.Exception.Address, input.LocateCode);
    text += AssemblerSection(settings.Text(txAssemblerTitle), listing) + std::string(kCrLf);
    if (settings.LogFlag(lfAssemblerAndCpu))
        text += CpuSection(input.Registers, input.Memory, settings);
    else
        text += EmptySectionHeader(settings.Text(txRegisters));
    report.Text = std::move(text);
    return report;
}
