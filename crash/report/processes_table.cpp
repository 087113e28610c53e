/*
 * Turns the process list into the report's processes table, with one row per process in list order
 * and one column per text index from txProcessId to txProcessPath, under the txProcessesTitle
 * heading.
 */
#include "crash/report/processes_list.h"

#include "crash/report/report_table.h"

namespace {}

std::string ProcessesTable(const std::vector<TDadeviProcessInfo>& processes,
                           const TDadeviReportSettings& settings) {
    std::vector<TReportTable::TColumn> columns;
    // The headings come from a range of indexes, so the cells of each row below must keep the
    // order of the enum's processes-list block.
    for (std::size_t heading = txProcessId; heading <= txProcessPath; ++heading)
        columns.push_back({std::string(settings.Text(heading))});
    TReportTable table(std::move(columns));
    for (const TDadeviProcessInfo& process : processes)
        table.AddRow({std::to_string(process.ProcessId), process.Name, process.Description, process.Version,
                      std::to_string(process.Memory), process.Priority,
                      process.Threads != 0 ? std::to_string(process.Threads) : "??", process.Path});
    return table.Text(settings.Text(txProcessesTitle));
}
