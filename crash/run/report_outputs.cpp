#include "crash/run/report_outputs.h"

#include "crash/capture/reporter_state.h"
#include "crash/log/delivery_files.h"
#include "crash/log/screenshot.h"
#include "crash/run/gui_thread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

TReportDelivery ReportDelivery = nullptr;

namespace {

bool deliveryConfigured(const TDadeviModuleOptions& options) {
    return options.MailMode != 0 || options.WebMode != 0;
}

} // namespace

bool MustBeSent(const TReportRunContext& run) {
    const TReporterState& state = Reporter();
    return deliveryConfigured(*run.Options) && !state.DuplicateRun &&
           (state.UserChoseSend || run.DialogKind == 0);
}

void TakeScreenshotStep(TReportRunContext& run) {
    if (!deliveryConfigured(*run.Options) || !run.Settings.SendFlag(sfSendScreenshot) ||
        !HasWidgetApplication())
        return;
    const bool foregroundOnly = run.Settings.SendFlag(sfScreenshotForegroundOnly);
    run.Gui.Run([&] { run.Screenshot = TakeScreenshot(foregroundOnly); });
}

void SaveScreenshotStep(TReportRunContext& run) {
    if (!run.Screenshot.isNull() && Reporter().UserChoseScreenshot && MustBeSent(run)) {
        const std::string file = DeliveryFileNames(run.LogFileName).Screenshot;
        run.Gui.Run([&] { SaveScreenshotPng(run.Screenshot, file); });
    }
    run.Screenshot = QImage();
}

void CopyReportToClipboard(TReportRunContext& run) {
    if (!Reporter().UserChoseClipboard) return;
    const QString text = QString::fromStdString(run.Record.ReportText);
    run.Gui.Run([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    });
}

bool DeliverReport(TReportRunContext& run) {
    if (!MustBeSent(run) || !ReportDelivery) return false;
    return ReportDelivery(run);
}

void DeleteScreenshotFile(const TReportRunContext& run) {
    std::remove(DeliveryFileNames(run.LogFileName).Screenshot.c_str());
}
