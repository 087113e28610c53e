#include "crash/prompts/report_message_box.h"

#include "crash/dialogs/dialog_texts.h"
#include "crash/dialogs/shown_on_screen.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/text_table.h"
#include "crash/threads/thread_state.h"

#include <QApplication>

namespace {

bool showBox(TGuiThreadCalls& gui, const std::string& caption, const std::string& message,
             QMessageBox::Icon icon) {
    if (!HasWidgetApplication()) return false;
    bool shown = false;
    gui.Run([&] {
        if (!HasWidgetApplication()) return;
        RunMessageBox(caption, message, icon);
        shown = true;
    });
    return shown;
}

} // namespace

void RunMessageBox(const std::string& caption, const std::string& message, QMessageBox::Icon icon) {
    QMessageBox box(icon, QString::fromStdString(caption), DialogText(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The last resort of a dialog that did not show: painted again until the display has it.
    const TShownOnScreenWatch onScreen(box);
    TReporterState& state = Reporter();
    state.DialogShowing.store(true);
    {
        const TLentToProgram lent;
        box.exec();
    }
    state.DialogShowing.store(false);
}

bool ShowExceptionMessageBox(TGuiThreadCalls& gui, const std::string& message,
                             const TDadeviModuleOptions& options) {
    return showBox(gui, std::string(DadeviText(options.Texts, txErrorOccurred)), message,
                   QMessageBox::Critical);
}

bool ShowDeliveryResultBox(TGuiThreadCalls& gui, bool sent, const TDadeviModuleOptions& options) {
    return showBox(gui, std::string(DadeviText(options.Texts, txInformationCaption)),
                   std::string(DadeviText(options.Texts, sent ? txSentSuccessfully : txSendingFailed)),
                   sent ? QMessageBox::Information : QMessageBox::Critical);
}
