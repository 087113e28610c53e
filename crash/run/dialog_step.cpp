#include "crash/run/dialog_step.h"

#include "crash/capture/failure_codes.h"
#include "crash/capture/reporter_state.h"
#include "crash/capture/thread_state.h"
#include "crash/report/general_section.h"
#include "crash/report/report_items.h"
#include "crash/run/message_box.h"
#include "crash/run/termination.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

void writeReportToConsole(const std::string& report) {
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}

// The request for the steps to reproduce: a label, a text field and OK.
std::string runReproduceRequest(const TDadeviReportSettings& settings) {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(std::string(settings.Text(123))));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QString::fromStdString(std::string(settings.Text(124))));
    label->setWordWrap(true);
    auto* text = new QPlainTextEdit;
    auto* ok = new QPushButton(QString::fromStdString(std::string(settings.Text(125))));
    layout->addWidget(label);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    TReporterState& state = Reporter();
    state.DialogShowing.store(true);
    {
        const TLentToProgram lent;
        dialog.exec();
    }
    state.DialogShowing.store(false);
    return text->toPlainText().trimmed().toStdString();
}

} // namespace

void BringMainWindowToFront(TReportRunContext& run) {
    if (run.DialogKind == 0 || run.Run.Request.OutputMode != omWindowed || !HasWidgetApplication()) return;
    run.Gui.Run([] {
        QWidget* window = QApplication::activeWindow();
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (!window && candidate->isVisible()) window = candidate;
        if (!window) return;
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    });
}

void PresetUserChoices(const TDadeviModuleOptions& options) {
    TReporterState& state = Reporter();
    state.UserChoseSend = options.MailMode != 0 || options.WebMode != 0;
    state.UserChoseScreenshot = (options.SendFlags >> sfSendScreenshot) & 1u;
    state.UserChoseClipboard = false;
}

std::string ExceptionMessageShown() {
    const TReporterState& state = Reporter();
    return state.CustomMessage.empty() ? state.LastExceptionMessage : state.CustomMessage;
}

int ShowDialog(int kind, TReportRunContext& run) {
    if (kind == 0) return 0;
    // A box cut short by a fault of the program while it showed was shown all the same.
    if (!ShowExceptionMessageBox(run.Gui, ExceptionMessageShown(), *run.Options) &&
        !Reporter().WindowsLost.load())
        RecordFailure(eeShowError, run.Run.Request.Address, "Cannot show the DialogBox window.");
    return 0;
}

void ShowDialogStep(TReportRunContext& run) {
    PresetUserChoices(*run.Options);
    if (run.DialogKind == 0) return;
    if (DeliverActionNotify(run.Events, atShowingDialog)) {
        // A program without a widget application has no windows to show: it is a console
        // program, whatever mode the exception came with.
        const int mode = run.Run.Request.OutputMode == omWindowed && !HasWidgetApplication()
                             ? omConsole
                             : run.Run.Request.OutputMode;
        if (Reporter().WindowsLost.load()) {
            // The interface thread faulted inside a dialog and waits for good: no window now.
        } else if (mode == omConsole) {
            writeReportToConsole(run.Record.ReportText);
        } else if (mode == omWindowed) {
            int kind = run.DialogKind;
            do
                kind = ShowDialog(kind, run);
            while (kind != 0 && !TerminationRequested());
        }
    }
    DeliverActionNotify(run.Events, atShowedDialog);
}

void AskReproduceSteps(TReportRunContext& run) {
    const TReporterState& state = Reporter();
    if (!run.Settings.LogFlag(lfAskReproduceSteps) || run.Run.Request.OutputMode != omWindowed ||
        !HasWidgetApplication() || state.DuplicateRun || !(state.UserChoseSend || run.Options->LogEnabled))
        return;
    std::string steps;
    run.Gui.Run([&] { steps = runReproduceRequest(run.Settings); });
    if (steps.empty()) return;
    Reporter().ReproduceText = steps;
    InsertGroupAfterGeneral(run.Record.ReportText, RequestGroup(steps, run.Settings),
                            run.Settings.Text(txCallStackTitle));
}
