/*
 * Renders the call stack section as a report table. Entries are walked in list order, and a title
 * row opens each thread or leak group. Each shown entry gets a row, followed by rows for the
 * functions its code was inlined into. The stack flags of the settings decide which kinds are
 * shown. Thread title rows take the priority and class from the thread descriptions and set the
 * exception's thread apart from the other raising threads.
 */
#include "crash/report/call_stack_table.h"

#include "crash/report/report_format.h"
#include "crash/report/report_table.h"
#include "crash/symbols/module_info.h"

#include <algorithm>
#include <cstdio>

namespace {

// Line entries are always shown, procedure and unit entries only when their flag is set, and any
// other kind never gets a row.
bool shown(TDadeviStackEntryKind kind, const TDadeviReportSettings& settings) {
    switch (kind) {
    case ekLine:
        return true;
    case ekProcedure:
        return settings.StackFlag(stShowProcedureEntries);
    case ekUnit:
        return settings.StackFlag(stShowUnitEntries);
    default:
        return false;
    }
}

// The most specific known detail decides the kind. A caller with a line counts as a line entry
// even without a unit, and a unit is checked before a procedure.
TDadeviStackEntryKind kindOf(const TDadeviInlineCaller& caller) {
    return caller.Line > 0             ? ekLine
           : !caller.Unit.empty()      ? ekUnit
           : !caller.Procedure.empty() ? ekProcedure
                                       : ekModule;
}

std::string lineCell(int line, int offset) {
    return line != 0 ? std::to_string(line) + "[" + std::to_string(offset) + "]" : std::string();
}

// Entries of one thread (or one leak) follow one another in the list.
bool startsGroup(const TDadeviStackEntry& entry, const TDadeviStackEntry* previous) {
    // A leak entry opens a group when it is marked first or follows a thread entry. A thread entry
    // opens one after a leak entry, or when the thread id or the raising flag changes.
    if (previous == nullptr) return true;
    if (entry.Leak) return entry.FirstEntry || !previous->Leak;
    return previous->Leak || entry.ThreadId != previous->ThreadId ||
           entry.RaisingThread != previous->RaisingThread;
}

std::string leakTitle(const TDadeviStackEntry& entry, const TDadeviReportSettings& settings) {
    const std::string type =
        entry.LeakType == "Data" ? std::string(settings.Text(txLeakData)) : entry.LeakType;
    return "+" + std::string(settings.Text(txMemoryLeak)) + ": " + std::string(settings.Text(txLeakType)) +
           "=" + type + "; " + std::string(settings.Text(txLeakTotalSize)) + "=" +
           std::to_string(entry.LeakSize) + "; " + std::string(settings.Text(txLeakCount)) + "=" +
           std::to_string(entry.LeakCount);
}

std::string threadTitle(const TDadeviStackEntry& entry, pid_t exceptionThread,
                        const std::vector<TDadeviThreadDescription>& threads,
                        const TDadeviReportSettings& settings) {
    // Threads without the raising flag get the calling-thread title. Among raising threads, only
    // the exception's thread gets the exception title.
    std::size_t kind = txCallingThread;
    if (entry.RaisingThread) kind = entry.ThreadId == exceptionThread ? txExceptionThread : txRunningThread;
    const auto found =
        std::find_if(threads.begin(), threads.end(), [&](const TDadeviThreadDescription& thread) {
            return thread.ThreadId == entry.ThreadId;
        });
    const TDadeviThreadDescription described = found != threads.end() ? *found : TDadeviThreadDescription{};
    std::string title = "*" + std::string(settings.Text(kind)) + ": " +
                        std::string(settings.Text(txThreadId)) + "=" + std::to_string(entry.ThreadId) + "; " +
                        std::string(settings.Text(txPriority)) + "=" +
                        (described.PriorityKnown ? std::to_string(described.Priority) : std::string("??"));
    title += "; " + std::string(settings.Text(txThreadClass)) + "=" + described.ClassName;
    if (described.MainThread) title += "; [" + std::string(settings.Text(txMain)) + "]";
    return title;
}

} // namespace

std::string CallStackTable(const TDadeviStackList& stack, pid_t exceptionThread,
                           const std::vector<TDadeviThreadDescription>& threads,
                           const TDadeviReportSettings& settings, std::string_view note) {
    std::vector<TReportTable::TColumn> columns;
    columns.push_back({std::string(settings.Text(txAddress)), 16, false});
    // The headings run from txModule through txLine in order, giving the five columns after the
    // address that each row fills.
    for (std::size_t heading = txModule; heading <= txLine; ++heading)
        columns.push_back({std::string(settings.Text(heading))});
    TReportTable table(std::move(columns));
    if (!note.empty()) table.AddTitle(std::string(note));

    const TDadeviStackEntry* previous = nullptr;
    for (const TDadeviStackEntry& entry : stack) {
        if (startsGroup(entry, previous))
            table.AddTitle(entry.Leak ? leakTitle(entry, settings)
                                      : threadTitle(entry, exceptionThread, threads, settings));
        // previous is set before the skip below, so skipped entries still count when groups are
        // formed.
        previous = &entry;
        // A hidden duplicate takes its inlined callers with it.
        if (entry.Kind < ekProcedure) continue;
        const std::string module = entry.Module ? FileNameOf(entry.Module->FileName) : std::string();
        if (shown(entry.Kind, settings))
            table.AddRow({FormatAddress(entry.Address), module, entry.Unit, entry.ClassName, entry.Procedure,
                          lineCell(entry.Line, entry.LineOffset)});
        // Every function the code was inlined into gets a row of its own, as a frame of its own.
        for (const TDadeviInlineCaller& caller : entry.InlinedInto)
            if (shown(kindOf(caller), settings))
                table.AddRow({FormatAddress(entry.Address), module, caller.Unit, caller.ClassName,
                              caller.Procedure, lineCell(caller.Line, caller.LineOffset)});
    }
    return table.Text(settings.Text(txCallStackTitle));
}
