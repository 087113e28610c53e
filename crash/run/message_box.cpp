/*
 * Shows a report run's modal, stay-on-top message box. ShowExceptionMessageBox hands the box to
 * the interface thread through TGuiThreadCalls and returns whether it really ran. RunMessageBox
 * sets the reporter's DialogShowing flag for the time exec blocks, and keeps a TLentToProgram
 * alive only while exec runs.
 */
#include "crash/run/message_box.h"

#include "crash/capture/reporter_state.h"
#include "crash/capture/thread_state.h"
#include "crash/report/text_table.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Line breaks of a message may be CR LF or lone CR.
QString messageText(const std::string& message) {
    QString text = QString::fromStdString(message);
    // CR LF must go before lone CR, or "a\r\nb" would become "a\n\nb"; in this order "a\r\nb\rc"
    // becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void RunMessageBox(const std::string& caption, const std::string& message, TMessageBoxIcon icon) {
    QMessageBox box(icon == mbInformation ? QMessageBox::Information : QMessageBox::Critical,
                    QString::fromStdString(caption), messageText(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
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
    // Checked here so no call is posted when there is nothing to show, and again inside, because
    // the application may be gone by the time the call runs.
    if (!HasWidgetApplication()) return false;
    const std::string caption(DadeviText(options.Texts, txErrorOccurred));
    bool shown = false;
    gui.Run([&] {
        if (!HasWidgetApplication()) return;
        RunMessageBox(caption, message);
        // Only set inside the call, so the result stays false when the call never ran.
        shown = true;
    });
    return shown;
}
