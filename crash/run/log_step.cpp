#include "crash/run/log_step.h"

#include "crash/dispatch/failure_codes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/log/log_rules.h"
#include "crash/prompts/report_message_box.h"
#include "crash/report/report_items.h"
#include "crash/run/report_inputs.h"
#include "crash/run/run_options.h"
#include "crash/threads/thread_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

// Where a report goes when its log cannot be written: the user's state folder, which is his
// own whatever the program's folder allows.
std::string fallbackLogFileName(const std::string& logFileName) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder = state && *state == '/' ? std::filesystem::path(state)
                                   : home && *home        ? std::filesystem::path(home) / ".local/state"
                                                          : std::filesystem::path();
    if (folder.empty()) return {};
    folder /= "DadeviLog";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    const std::string name = std::filesystem::path(logFileName).filename().string();
    return (folder / (name.empty() ? std::string("DadeviLog.log") : name)).string();
}

// The log could not be written: the report is kept in the fallback folder when it can be,
// and the user learns where it is, or that it is nowhere.
void keepReportElsewhere(TReportRunContext& run, const std::string& error) {
    const std::string fallback = fallbackLogFileName(run.LogFileName);
    std::string fallbackError;
    const bool kept =
        !fallback.empty() && fallback != run.LogFileName &&
        SaveReportToLog(fallback, run.Record.ReportText, run.Options->LogMaxReports, fallbackError);
    const std::string notice =
        "The error report could not be saved in " + run.LogFileName + " (" + error + ").\n" +
        (kept ? "It was saved in " + fallback + " instead."
              : "It could not be saved anywhere else either" +
                    (fallbackError.empty() ? std::string(".") : " (" + fallbackError + ")."));
    const bool windowed = run.Run.Request.OutputMode == omWindowed && HasWidgetApplication();
    if (!windowed ||
        !ShowReportNotice(run.Gui, std::string(DadeviText(run.Options->Texts, txErrorCaption)), notice))
        std::fprintf(stderr, "%s\n", notice.c_str());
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
    std::string lastError;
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
                lastError = error.empty() ? std::string("unknown error") : error;
                execute = false;
            }
        }
        if (execute || tries == kMaxSaveTries || !DeliverErrorNotify(run.Events, atSavedLog)) break;
        execute = true;
    }
    if (!lastError.empty() && !reportSaved) keepReportElsewhere(run, lastError);
    DeliverActionNotify(run.Events, atSavedLog);
}
