#pragma once

// Everything one delivery of a report uses, copied out of the report run so that a delivery
// in a thread of its own does not depend on the run that started it.
//   crash/delivery/delivery_job.h: TDeliveryJob, TDeliveryFailure.

#include "crash/delivery/delivery_progress.h"
#include "crash/dispatch/events.h"
#include "crash/dispatch/exception_record.h"
#include "crash/dispatch/failure_codes.h"
#include "crash/log/delivery_files.h"
#include "crash/options/module_options.h"
#include "crash/report/report_settings.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A method that did not deliver: the code and message it records.
struct TDeliveryFailure {
    TDadeviLogErrorCode Code;
    std::string Message;
    bool Recorded = false; // the method recorded its failures itself
};

struct TDeliveryJob {
    TDadeviModuleOptionsEx Options;
    TDadeviReportSettings Settings;
    std::string LogFileName;
    std::string ReportText; // the current report
    std::string TextToSend; // the report, or the whole log with SendFlags member 2
    std::string ExceptionClass;
    std::string ExceptionMessage;
    std::string ReportId;
    std::string ProgramVersion;
    std::string Sender; // the sender address, or the one the user typed in the dialog
    std::string ComputerName;
    std::time_t ExceptionTime = 0;
    std::uintptr_t ExceptionAddress = 0;
    bool AttachScreenshot = false; // the user left the screenshot box ticked

    TDadeviDeliveryFiles Files;
    // The files a method sends: after the archive is built, the archive alone.
    std::vector<std::string> FilesToSend;

    // The events of the delivery go through the run's record, or through the copy a
    // background delivery keeps.
    TDadeviExceptionRecord Record;
    TDadeviStackList CallStack;
    TDadeviExceptionObject Exception;
    TRunInRaisingThread RunInRaisingThread;

    std::unique_ptr<TDeliveryProgress> Progress = std::make_unique<TSilentProgress>();
    // The end of the method's present try: every wait of its conversation ends by then.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    // Told the deadline when a try starts, and a default time point when it ends (the run's
    // time limit leaves a delivery alone until its deadline).
    std::function<void(std::chrono::steady_clock::time_point)> DeadlineSet;
    // Puts the report text on the clipboard (a delivery that failed, ThreadFlags member 4).
    std::function<void(const std::string&)> CopyToClipboard;
    // Shows a result box: caption, text, success.
    std::function<void(const std::string&, const std::string&, bool)> ShowResultBox;

    std::string_view Text(std::size_t index) const { return Settings.Text(index); }
};
