#include "crash/prompts/report_message_box.h"

#include "crash/dialogs/dialog_texts.h"
#include "crash/dialogs/shown_on_screen.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/text_table.h"
#include "crash/threads/thread_state.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <algorithm>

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

// A box grows with its text: a message longer than a screen shows its beginning, and the
// whole of it, scrolling, behind the details button; a long word wraps.
void fitTextToTheScreen(QMessageBox& box) {
    constexpr qsizetype kShownCharacters = 1000;
    constexpr int kShownLines = 20;
    const QString text = box.text();
    qsizetype end = std::min(text.size(), kShownCharacters);
    for (qsizetype at = 0, lines = 0; (at = text.indexOf(QLatin1Char('\n'), at)) >= 0 && at < end; ++at)
        if (++lines == kShownLines) end = at;
    // A word wider than the screen leaves (past the icon, the margins and the frame) gets
    // places to break; one that fits, a path say, stays whole.
    const QScreen* screen = box.screen();
    const int widest = std::max(100, (screen ? screen->availableGeometry().width() : 1024) - 250);
    const QString shown = WithBreaksInWideWords(text.left(end), QFontMetrics(box.font()), widest) +
                          (end < text.size() ? QStringLiteral("\u2026") : QString());
    if (shown == text) return;
    box.setText(shown);
    box.setDetailedText(text);
}

} // namespace

void RunMessageBox(const std::string& caption, const std::string& message, QMessageBox::Icon icon,
                   const std::string& details) {
    QMessageBox box(icon, QString::fromStdString(caption), DialogText(message), QMessageBox::Ok);
    fitTextToTheScreen(box);
    if (!details.empty()) box.setDetailedText(DialogText(details));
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

bool ShowReportNotice(TGuiThreadCalls& gui, const std::string& caption, const std::string& message) {
    return showBox(gui, caption, message, QMessageBox::Warning);
}

bool ShowDeliveryResultBox(TGuiThreadCalls& gui, bool sent, const TDadeviModuleOptions& options) {
    return showBox(gui, std::string(DadeviText(options.Texts, txInformationCaption)),
                   std::string(DadeviText(options.Texts, sent ? txSentSuccessfully : txSendingFailed)),
                   sent ? QMessageBox::Information : QMessageBox::Critical);
}
