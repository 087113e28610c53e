#pragma once

// What one report run knows and decides, from its first step to its last.
//   crash/run/report_run_context.h: TReportRunContext.

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/events.h"
#include "crash/gui/gui_thread.h"
#include "crash/options/module_options.h"
#include "crash/report/call_stack_table.h"
#include "crash/report/modules_table.h"
#include "crash/report/processes_list.h"
#include "crash/report/report_settings.h"
#include "crash/symbols/stack_entry.h"
#include "crash/threads/threads_list.h"
#include "crash/trace/thread_pause.h"

#include <QImage>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct TReportRunContext {
    explicit TReportRunContext(TReportRun& run)
        : Run(run), Events{Record, run.RunInRaisingThread, run.Request.LeakStack != nullptr}, Gui(run.RunInRaisingThread) {}

    TReportRun& Run;
    std::time_t ExceptionTime = 0;
    std::vector<TDadeviThreadInfo> Threads; // the registry when the run began

    // The working options and what a matching filter made of them.
    std::shared_ptr<TDadeviModuleOptionsEx> Options;
    TDadeviReportSettings Settings;
    std::string LogFileName;
    int DialogKind = 0;
    TDadeviFilterHandler Handler = fhReporter;
    TDadeviFilterAction FilterAction = faNone;

    TDadeviStackList Stack;
    std::vector<TDadeviThreadDescription> ThreadTitles; // of the traced threads
    TPausedThreads PausedThreads;                       // held for the rest of the run
    std::string ReportId;
    TDadeviModuleSnapshot Modules;
    std::vector<TDadeviProcessInfo> Processes;

    TDadeviExceptionRecord Record;
    TEventDelivery Events;
    TGuiThreadCalls Gui;

    QImage Screenshot;
    std::string TextToSend; // the report, or the whole log
    bool Result = false;
};
