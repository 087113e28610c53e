#pragma once

// How every window of the reporter that waits for the user runs: modal, in a nested event
// loop of the interface thread that is lent to the program meanwhile, with the auto close,
// the top-most state and the check that it ever showed.
//   crash/dialogs/dialog_run.h: TDialogWatch, RunReporterDialog, kDialogNotShown, ActiveScreen,
//   CentreOnActiveScreen.

#include "crash/dialogs/shown_on_screen.h"
#include "crash/options/module_options.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <functional>

// The result of a dialog that never got to paint itself.
constexpr int kDialogNotShown = -1;

// Watches one dialog while it runs: counts idle seconds and closes it as its close box would
// after DialogAutoCloseSeconds (any click, key, page change or command starts the count
// again); with DialogFlags member 5 keeps it in front of the program's other windows; ends
// it with kDialogNotShown when it has not painted itself in time. Painted means on the
// display: a paint that Qt made but the display does not show is painted again, and counts
// only once the display shows it.
class TDialogWatch : public QObject {
public:
    TDialogWatch(QDialog& dialog, const TDadeviModuleOptions& options);
    ~TDialogWatch() override;

    // A page change or a command of the dialog: the idle count starts again.
    void NoteUserAction() { IdleSeconds_ = 0; }
    // Runs just before the auto close closes the dialog.
    void BeforeAutoClose(std::function<void()> action) { BeforeAutoClose_ = std::move(action); }
    // The dialog no longer stays in front (it hands the foreground to another program).
    void DropTopMost();
    bool Painted() const { return OnScreen_.Shown(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TPaintSpy : public QObject {
    public:
        explicit TPaintSpy(TDialogWatch& watch) : Watch_(watch) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        TDialogWatch& Watch_;
    };

    void countIdleSecond();
    void keepInFront();

    TPaintSpy PaintSpy_;
    QDialog& Dialog_;
    std::function<void()> BeforeAutoClose_;
    int AutoCloseSeconds_;
    int IdleSeconds_ = 0;
    QTimer IdleTimer_;
    QTimer FrontTimer_;
    QTimer PaintCheck_;
    TShownOnScreenWatch OnScreen_;
};

// Shows the dialog modally and waits for its end; answers its result, or kDialogNotShown.
// The freeze watchdog holds still meanwhile, and the window that was in front before comes
// back to the front afterwards.
int RunReporterDialog(QDialog& dialog, TDialogWatch& watch);

// The monitor of the active window (the primary one when no window is active), and a window
// centred in its work area.
QScreen* ActiveScreen();
void CentreOnActiveScreen(QWidget& window);
