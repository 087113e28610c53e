#include "crash/run/log_step.h"

#include "crash/dispatch/failure_codes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/log/log_rules.h"
#include "crash/report/report_items.h"
#include "crash/run/report_inputs.h"
#include "crash/run/run_options.h"

namespace {

// A handler that asks for another try every time would hold the run for ever.
constexpr int kMaxSaveTries = 10;

// Once the run's report is in the log it would find itself there: the checks after later
// events leave the run's verdict as it is. Runs are serialised, so one flag serves.
bool reportSaved = false;

bool checkDuplicate(const std::string& logFileName, const std::string& reportId, bool count,
                    const TDadeviTextTable& texts, std::uintptr_t address) {
    std::string error;
    const bool duplicate = CheckDuplicate(logFileName, reportId, count, texts, error);
    if (!error.empty()) RecordFailure(eeLogError, address, FailedActionMessage("Log", error));
    return duplicate;
}

} // namespace

void CheckForDuplicate(TReportRunContext& run, bool count) {
    TReporterState& state = Reporter();
    reportSaved = false;
    state.DuplicateRun =
        run.Settings.LogFlag(lfCountDuplicates) &&
        checkDuplicate(run.LogFileName, run.ReportId, count, run.Settings.Texts, run.Run.Request.Address);
}

void RecheckDuplicateAfterEvent(TDadeviExceptionRecord& record) {
    const TDadeviModuleOptions* options = record.CurrentModuleOptions;
    if (!options || record.ReportText.empty() || reportSaved) return;
    const std::optional<std::string> id = ReadItem(record.ReportText, GeneralItemName(giId, options->Texts));
    Reporter().DuplicateRun =
        ((options->LogFlags >> lfCountDuplicates) & 1u) && id &&
        checkDuplicate(RunLogFileName(*options), *id, false, options->Texts, record.ExceptionAddress);
}

void ApplyVersionRule(TReportRunContext& run) {
    if (run.Settings.LogFlag(lfDeleteOnVersionChange))
        DeleteLogOnVersionChange(run.LogFileName, ProgramVersion(), run.Settings.Texts);
}

void SaveReportStep(TReportRunContext& run) {
    const bool duplicate = Reporter().DuplicateRun;
    bool execute = DeliverActionNotify(run.Events, atSavingLog);
    for (int tries = 1;; ++tries) {
        if (execute && !duplicate) {
            std::string error, wholeLog;
            const bool sendWholeLog = run.Settings.SendFlag(sfSendWholeLog);
            if (SaveReportToLog(run.LogFileName, run.Record.ReportText, run.Options->LogMaxReports, error,
                                sendWholeLog ? &wholeLog : nullptr)) {
                reportSaved = true;
                if (sendWholeLog) run.TextToSend = std::move(wholeLog);
            } else {
                RecordFailure(eeLogError, run.Run.Request.Address, FailedActionMessage("Log", error));
                execute = false;
            }
        }
        if (execute || tries == kMaxSaveTries || !DeliverErrorNotify(run.Events, atSavedLog)) break;
        execute = true;
    }
    DeliverActionNotify(run.Events, atSavedLog);
}
