/*
 * Runs the classic and the detailed dialog for a report run and carries the answers back. Each
 * Show function builds a setup from the options and the reporter state, then runs the dialog
 * inside run.Gui.Run and copies its answers into locals before the dialog is destroyed. Only after
 * that are the answers applied: the choices go to the reporter state, the typed address and
 * reproduce text go into the report, and a termination request is made if asked. When the dialog
 * could not show, the result stays kDialogNotShown and the function returns NotShown without
 * changing anything.
 */
#include "crash/run/error_dialogs.h"

#include "crash/dialogs/classic_dialog.h"
#include "crash/dialogs/detailed_dialog.h"
#include "crash/dialogs/dialog_run.h"
#include "crash/dialogs/dialog_state_file.h"
#include "crash/dialogs/dialog_texts.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/general_section.h"
#include "crash/report/report_items.h"
#include "crash/run/dialog_step.h"
#include "crash/run/termination.h"

#include <QGuiApplication>
#include <QTabWidget>

namespace {

TDadeviFilterAction terminationAction(const TDadeviModuleOptions& options) {
    // TerminateChoice 1 terminates and every other value restarts; 0 never gets here, since
    // TerminationOffered then hides the control.
    return options.TerminateChoice == 1 ? faTerminate : faRestart;
}

// A valid address typed by the user: the report's item 3.3, and the address offered next time.
void takeEmail(TReportRunContext& run, const std::string& email) {
    // An empty address leaves the stored address and the report as they are.
    if (email.empty()) return;
    Reporter().UserEmail = email;
    const TDadeviItemName item = GeneralItemName(giEmail, run.Settings.Texts);
    WriteItem(run.Record.ReportText, item, email);
    // TextToSend is a separate text, for example the whole log, and gets the item only when it is
    // not empty.
    if (!run.TextToSend.empty()) WriteItem(run.TextToSend, item, email);
    SaveDialogEmail(QString::fromStdString(email));
}

std::function<bool()> customButtonClick(TReportRunContext& run) {
    // The closure holds a reference to run, so it is valid only while run lives; the dialogs call
    // it during Gui.Run.
    return [&run] { return DeliverCustomButtonClick(run.Events); };
}

} // namespace

bool SendingOffered(const TDadeviModuleOptions& options) {
    return options.DialogFlag(dfOfferSending) && (options.MailMode != 0 || options.WebMode != 0) &&
           !Reporter().DuplicateRun;
}

bool TerminationOffered(const TDadeviModuleOptions& options) {
    // With TerminateOfferThreshold 1, the control is offered once ReportCount reaches 2.
    return options.TerminateChoice != 0 && Reporter().ReportCount > options.TerminateOfferThreshold;
}

void InsertReproduceText(TReportRunContext& run, const std::string& text) {
    // The text is kept in the reporter state and inserted as a group after the general section,
    // located by the call stack title.
    if (text.empty()) return;
    Reporter().ReproduceText = text;
    InsertGroupAfterGeneral(run.Record.ReportText, RequestGroup(text, run.Settings),
                            run.Settings.Text(txCallStackTitle));
}

TDialogOutcome ShowClassicDialog(TReportRunContext& run) {
    const TDadeviModuleOptions& options = *run.Options;
    TReporterState& state = Reporter();
    TClassicDialogSetup setup{.Caption = QString(),
                              .Message = DialogText(ExceptionMessageShown()),
                              .OfferTermination = TerminationOffered(options),
                              .OfferSending = SendingOffered(options),
                              .SendPreselected = state.UserChoseSend,
                              .StoredEmail = {},
                              .CustomButtonClick = customButtonClick(run)};
    int result = kDialogNotShown;
    bool send = false, terminate = false;
    std::string email, reproduce;
    // The caption and the stored address are read in the interface thread, where the dialog runs.
    run.Gui.Run([&] {
        setup.Caption = QGuiApplication::applicationDisplayName();
        if (setup.OfferSending) setup.StoredEmail = LoadDialogWindowState().Email;
        TClassicDialog dialog(options, setup);
        TDialogWatch watch(dialog, options);
        watch.BeforeAutoClose([&dialog] { dialog.DropInvalidEmailOnEnd(); });
        result = RunReporterDialog(dialog, watch);
        send = dialog.SendChosen();
        terminate = dialog.TerminationRequested();
        email = dialog.Email().toStdString();
        reproduce = dialog.Reproduce().toStdString();
    });
    if (result == kDialogNotShown) return TDialogOutcome::NotShown;
    state.UserChoseSend = send;
    takeEmail(run, email);
    InsertReproduceText(run, reproduce);
    if (terminate) RequestTermination(*run.Options, terminationAction(options));
    // kDetails makes ShowDialog show the detailed dialog next, expanded.
    return result == TClassicDialog::kDetails ? TDialogOutcome::DetailsAsked : TDialogOutcome::Done;
}

TDialogOutcome ShowDetailedDialog(TReportRunContext& run, bool expanded) {
    const TDadeviModuleOptions& options = *run.Options;
    TReporterState& state = Reporter();
    // Points at the watch only while the dialog runs and is reset at 505, before the watch is
    // destroyed, so BeforeSupportPage checks it for null.
    TDialogWatch* watching = nullptr;
    TDetailedDialogSetup setup{.ReportText = run.Record.ReportText,
                               .Settings = run.Settings,
                               .OfferTermination = TerminationOffered(options),
                               .OfferSending = SendingOffered(options),
                               .SendPreselected = state.UserChoseSend,
                               .ScreenshotPreselected = state.UserChoseScreenshot,
                               .StartExpanded = expanded,
                               .State = {},
                               .CustomButtonClick = customButtonClick(run),
                               .OpenSupportPage = {},
                               .BeforeSupportPage = [&watching] {
                                   if (watching) watching->DropTopMost();
                               }};
    int result = kDialogNotShown;
    bool send = false, screenshot = false, clipboard = false, terminate = false;
    run.Gui.Run([&] {
        setup.State = LoadDialogWindowState();
        TDetailedDialog dialog(options, std::move(setup));
        TDialogWatch watch(dialog, options);
        watching = &watch;
        // Each tab change is reported to the watch as a user action.
        QObject::connect(dialog.Pages(), &QTabWidget::currentChanged, &watch,
                         [&watch] { watch.NoteUserAction(); });
        result = RunReporterDialog(dialog, watch);
        watching = nullptr;
        send = dialog.SendChosen();
        screenshot = dialog.ScreenshotChosen();
        clipboard = dialog.ClipboardChosen();
        // Termination is read from the dialog's result code.
        terminate = result == TDetailedDialog::kTerminate;
    });
    if (result == kDialogNotShown) return TDialogOutcome::NotShown;
    state.UserChoseSend = send;
    state.UserChoseScreenshot = screenshot;
    state.UserChoseClipboard = clipboard;
    if (terminate) RequestTermination(*run.Options, terminationAction(options));
    return TDialogOutcome::Done;
}
