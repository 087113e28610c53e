#pragma once

// The call stack section of a report: the entries grouped by thread (or by leak) under
// title rows.
//   crash/report/call_stack_table.h: TDadeviThreadDescription, CallStackTable.

#include "crash/report/report_settings.h"
#include "crash/symbols/stack_entry.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// What a thread's title row says of it.
struct TDadeviThreadDescription {
    pid_t ThreadId = 0;
    bool PriorityKnown = false;
    int Priority = 0;
    // The class of its framework thread object (empty for a plain thread), then the name the
    // system gives the thread in parentheses.
    std::string ClassName;
    bool MainThread = false;
};

// The table with the entries whose kind is shown (kind 4 always, kinds 2 and 3 as
// StackFlags say). exceptionThread is the raising thread; threads not described get an
// unknown priority. A note, when given, heads the table as a title row.
std::string CallStackTable(const TDadeviStackList& stack, pid_t exceptionThread,
                           const std::vector<TDadeviThreadDescription>& threads,
                           const TDadeviReportSettings& settings, std::string_view note = {});
