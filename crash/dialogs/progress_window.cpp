/*
 * Shows the sending progress in a small dialog that lives in the interface thread while the caller
 * may run on another. Every access to the widgets goes through Gui_.Run. The cancel and painted
 * states come back as shared atomics that the dialog sets from its close, reject and paint events.
 * The constructor makes the window only when a widget application exists and windows are not lost;
 * Close hides it and queues its deletion, and the destructor calls Close. DialogShowing is set
 * while the window is up.
 */
#include "crash/dialogs/progress_window.h"

#include "crash/dialogs/dialog_pictures.h"
#include "crash/dialogs/dialog_run.h"
#include "crash/dialogs/dialog_texts.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/threads/main_thread_pump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <thread>

class TProgressDialog : public QDialog {
public:
    // The two atomics are shared so that TProgressWindow can read them without touching the
    // dialog.
    TProgressDialog(const TDadeviTextTable& texts, std::shared_ptr<std::atomic<bool>> cancelled,
                    std::shared_ptr<std::atomic<bool>> painted)
        : Cancelled_(std::move(cancelled)), Painted_(std::move(painted)) {
        setObjectName(QStringLiteral("DL_SERVER"));
        // Its cancel works while the program waits for the report.
        setProperty(kTakesInputWhileWaiting, true);
        setWindowTitle(DialogText(texts, txSendCaption));
        setFont(DialogFont());
        auto* row = new QHBoxLayout(this);
        auto* picture = new QLabel;
        picture->setPixmap(DialogPicture(TDialogPicture::Send));
        row->addWidget(picture, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        Status = new QLabel;
        Status->setObjectName(QStringLiteral("Status"));
        Status->setMinimumWidth(280);
        Bar = new QProgressBar;
        Bar->setObjectName(QStringLiteral("Progress"));
        Bar->setRange(0, 100);
        Bar->setValue(0);
        column->addWidget(Status);
        column->addWidget(Bar);
        row->addLayout(column, 1);
    }

    QLabel* Status;
    QProgressBar* Bar;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Every paint sets the flag that WaitUntilPainted polls.
        Painted_->store(true);
        QDialog::paintEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        Cancelled_->store(true);
        QDialog::closeEvent(event);
    }
    // Escape cancels like the close box.
    void reject() override {
        Cancelled_->store(true);
        QDialog::reject();
    }

private:
    std::shared_ptr<std::atomic<bool>> Cancelled_;
    std::shared_ptr<std::atomic<bool>> Painted_;
};

QString ProgressStatusText(const TDadeviTextTable& texts, TDadeviTextIndex status, int recipient,
                           int recipients) {
    QString text = DialogText(texts, status);
    // With no recipients the status stands alone; for recipient 2 of 3 the text is the message
    // text, "2/3: " and then the status.
    if (recipients == 0) return text;
    return QStringLiteral("%1 %2/%3: ").arg(DialogText(texts, txMessage)).arg(recipient).arg(recipients) +
           text;
}

TProgressWindow::TProgressWindow(TGuiThreadCalls& gui, const TDadeviModuleOptions& options,
                                 TProgressPlacement placement)
    : Gui_(gui), Texts_(options.Texts), Cancelled_(std::make_shared<std::atomic<bool>>(false)),
      Painted_(std::make_shared<std::atomic<bool>>(false)) {
    // With no widget application, or once windows are lost, no window is made: Window_ stays null
    // and every other method returns at once.
    if (!HasWidgetApplication() || Reporter().WindowsLost.load()) return;
    // The captures by reference and the check of Window_ just after rely on Run returning only
    // once the call has run.
    Gui_.Run([&] {
        auto* window = new TProgressDialog(Texts_, Cancelled_, Painted_);
        // Closing does not delete the dialog; Close deletes it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->adjustSize();
        const QScreen* screen = ActiveScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        QRect frame = window->frameGeometry();
        // In the foreground the window stays on top and is centred on the active screen; otherwise
        // its bottom right corner sits at the work area's bottom right.
        if (placement == TProgressPlacement::Foreground) {
            window->setWindowFlag(Qt::WindowStaysOnTopHint);
            frame.moveCenter(area.center());
        } else {
            frame.moveBottomRight(area.bottomRight());
        }
        window->move(frame.topLeft());
        window->show();
        Window_ = window;
    });
    Shown_ = Window_ != nullptr;
    // A waiting interface thread keeps the window painted while it is up.
    if (Shown_) Reporter().DialogShowing.store(true);
}

TProgressWindow::~TProgressWindow() {
    Close();
}

void TProgressWindow::SetStatus(TDadeviTextIndex status, int recipient, int recipients) {
    SetStatusText(ProgressStatusText(Texts_, status, recipient, recipients));
}

void TProgressWindow::SetStatusText(const QString& text) {
    if (!Window_) return;
    Gui_.Run([&] {
        Window_->Status->setText(text);
        // repaint paints at once rather than scheduling a paint, so the new text shows even while
        // the interface thread stays busy.
        Window_->Status->repaint();
    });
    keepPainted();
}

void TProgressWindow::SetPosition(int percent) {
    if (!Window_) return;
    Gui_.Run([&] {
        // Values out of range are clamped: 130 shows 100, -5 shows 0.
        Window_->Bar->setValue(std::clamp(percent, 0, 100));
        Window_->Bar->repaint();
    });
    keepPainted();
}

bool TProgressWindow::WaitUntilPainted(std::chrono::milliseconds limit) {
    if (!Window_) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 50 ms, pumping messages in between when on the interface thread, until a paint
    // is seen or the limit passes; answers whether it painted.
    while (!Painted_->load() && std::chrono::steady_clock::now() < deadline) {
        keepPainted();
        if (!Painted_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Painted_->load();
}

// A delivery in the interface thread leaves nobody else to paint the window: its events are
// taken now, the user's input left out.
void TProgressWindow::keepPainted() {
    // Pumping happens only on the interface thread; called from another thread it does nothing.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        PumpWindowMessages();
}

void TProgressWindow::Close() {
    if (!Window_) return;
    TProgressDialog* window = Window_;
    // Cleared first so that a second Close, the destructor's included, returns at once.
    Window_ = nullptr;
    Gui_.Run([window] { window->hide(); });
    window->deleteLater(); // from any thread, by the interface thread's event loop
    Reporter().DialogShowing.store(false);
}
