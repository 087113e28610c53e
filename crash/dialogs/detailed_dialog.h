#pragma once

// The detailed dialog (dialog kind 3): the whole report on up to six pages behind a details
// button, and the choices to send, to attach a screenshot and to copy to the clipboard.
//   crash/dialogs/detailed_dialog.h: TDetailedDialogSetup, TDetailedDialog, TDetailedPage.

#include "crash/dialogs/dialog_state_file.h"
#include "crash/options/module_options.h"
#include "crash/report/report_settings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// The pages by the numbers DialogStartTab gives them.
enum TDetailedPage { dpGeneral, dpCallStack, dpModules, dpProcesses, dpAssembler, dpCpu };

struct TDetailedDialogSetup {
    std::string ReportText;
    TDadeviReportSettings Settings;
    bool OfferTermination = false;
    bool OfferSending = false;
    bool SendPreselected = false;
    bool ScreenshotPreselected = false;
    bool StartExpanded = false; // besides DialogFlags member 4
    TDialogWindowState State;
    std::function<bool()> CustomButtonClick;
    // Opens the support page; the desktop's handler by default.
    std::function<void(const QString&)> OpenSupportPage;
    // Runs before the support page opens: the dialog stops staying in front.
    std::function<void()> BeforeSupportPage;
};

class TDetailedDialog : public QDialog {
public:
    enum TEnding { kCloseBox = 0, kOk = 10, kTerminate, kCustom, kNotShownYet };

    TDetailedDialog(const TDadeviModuleOptions& options, TDetailedDialogSetup setup);

    bool SendChosen() const;
    bool ScreenshotChosen() const;
    bool ClipboardChosen() const;
    bool TerminationRequested() const { return result() == kTerminate; }
    bool Expanded() const { return Expanded_; }
    QTabWidget* Pages() const { return Pages_; }
    // The page shown under a number of DialogStartTab, or -1 when it is not there.
    int PageIndex(TDetailedPage page) const;
    const TDialogWindowState& State() const { return Setup_.State; }

    // Switches between the collapsed form and the expanded one with the pages.
    void SetExpanded(bool expanded);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void addPages();
    void rememberWindowState();

    const TDadeviModuleOptions& Options_;
    TDetailedDialogSetup Setup_;
    bool Expanded_ = false;
    QTabWidget* Pages_ = nullptr;
    QPushButton* Details_ = nullptr;
    QCheckBox* SendBox_ = nullptr;
    QCheckBox* ScreenshotBox_ = nullptr;
    QCheckBox* ClipboardBox_ = nullptr;
    QTreeWidget* StackList_ = nullptr;
    QTreeWidget* ModulesList_ = nullptr;
    QTreeWidget* ProcessesList_ = nullptr;
    std::array<int, 6> PageIndexes_{-1, -1, -1, -1, -1, -1};
};
