/*
 * Builds the detailed crash dialog: a header with the error picture, a tab widget of report pages,
 * three choice boxes and a button column. The pages are built once from the report text through
 * TReportReader. SetExpanded shows or hides the pages: collapsed, the window is fixed at its size
 * hint; expanded, it takes the stored size or a default size inside the work area. The window's
 * size, place and column widths go back into the setup's state and are saved each time the
 * expanded form is left, that is, on collapse and on any non-negative ending in done. The choices
 * are read from the boxes, and from result(), after the dialog ends.
 */
#include "crash/dialogs/detailed_dialog.h"

#include "crash/dialogs/detailed_pages.h"
#include "crash/dialogs/dialog_pictures.h"
#include "crash/dialogs/dialog_run.h"
#include "crash/dialogs/dialog_texts.h"
#include "crash/dialogs/link_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Copies as many widths as both hold; a view that was never built leaves the stored values. Four
// columns copied into an array of six leave the last two unchanged.
template <std::size_t N> void storeWidths(std::array<int, N>& stored, const QTreeWidget* view) {
    if (!view) return;
    const std::vector<int> widths = ColumnWidths(*view);
    for (std::size_t i = 0; i < N && i < widths.size(); ++i)
        stored[i] = widths[i];
}

} // namespace

TDetailedDialog::TDetailedDialog(const TDadeviModuleOptions& options, TDetailedDialogSetup setup)
    : Options_(options), Setup_(std::move(setup)) {
    setObjectName(QStringLiteral("DL_DIALOG"));
    setWindowTitle(DialogText(Options_.Texts, txErrorOccurred));
    setFont(DialogFont());
    setSizeGripEnabled(false);
    build();
    // Expanded_ starts false, so this first call never saves a window state; build must run first
    // because SetExpanded uses Pages_ and the size hint.
    SetExpanded(Setup_.StartExpanded || Options_.DialogFlag(dfStartExpanded));
}

void TDetailedDialog::build() {
    const TDadeviTextTable& texts = Options_.Texts;
    auto* column = new QVBoxLayout(this);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("Header"));
    auto* headerRow = new QHBoxLayout(header);
    auto* picture = new QLabel;
    picture->setPixmap(DialogPicture(TDialogPicture::Error));
    headerRow->addWidget(picture, 0, Qt::AlignTop);
    auto* headerText = new QLabel(DialogText(texts, txDialogHeader));
    headerText->setObjectName(QStringLiteral("HeaderText"));
    headerText->setWordWrap(true);
    headerRow->addWidget(headerText, 1);
    column->addWidget(header);

    Pages_ = new QTabWidget;
    Pages_->setObjectName(QStringLiteral("Pages"));
    addPages();
    // Stretch 1 gives the pages all the height that the window gains when it grows.
    column->addWidget(Pages_, 1);

    auto* bottom = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    SendBox_ = new QCheckBox(DialogText(texts, txSendViaInternet));
    SendBox_->setObjectName(QStringLiteral("SendBox"));
    SendBox_->setVisible(Setup_.OfferSending);
    // Ticked only when the run preselected sending and the options ask for a ticked box.
    SendBox_->setChecked(Setup_.SendPreselected && Options_.DialogFlag(dfSendTicked));
    ScreenshotBox_ = new QCheckBox(DialogText(texts, txAttachScreenshot));
    ScreenshotBox_->setObjectName(QStringLiteral("ScreenshotBox"));
    // The screenshot box shows only when screenshots are sent, sending is offered and the options
    // ask for the box.
    ScreenshotBox_->setVisible(Options_.SendFlag(sfSendScreenshot) && Setup_.OfferSending &&
                               Options_.DialogFlag(dfScreenshotBox));
    ScreenshotBox_->setChecked(Setup_.ScreenshotPreselected && Options_.DialogFlag(dfScreenshotTicked));
    // The box starts enabled only while the send box is ticked, or when sending is not offered at
    // all; the connection keeps it in step after that.
    ScreenshotBox_->setEnabled(SendBox_->isChecked() || !Setup_.OfferSending);
    connect(SendBox_, &QCheckBox::toggled, ScreenshotBox_, &QWidget::setEnabled);
    ClipboardBox_ = new QCheckBox(DialogText(texts, txCopyToClipboard));
    ClipboardBox_->setObjectName(QStringLiteral("ClipboardBox"));
    ClipboardBox_->setVisible(Options_.DialogFlag(dfClipboardBox));
    // All three boxes are always created, even when hidden, so the Chosen accessors can read them
    // without null checks.
    for (QCheckBox* box : {SendBox_, ScreenshotBox_, ClipboardBox_})
        boxes->addWidget(box);
    boxes->addStretch(1);
    bottom->addLayout(boxes, 1);

    auto* buttons = new QVBoxLayout;
    auto* buttonRow = new QHBoxLayout;
    auto addButton = [&](TDadeviTextIndex text, const char* name, std::function<void()> clicked) {
        auto* button = new QPushButton(DialogText(texts, text));
        button->setObjectName(QLatin1String(name));
        // No button becomes default by taking focus, so only OK, set below, answers Return.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, std::move(clicked));
        buttonRow->addWidget(button);
        return button;
    };
    // As in the classic dialog, a TerminateChoice of 1 gives the terminate text and any other
    // value gives the restart text.
    if (Setup_.OfferTermination)
        addButton(Options_.TerminateChoice == 1 ? txTerminate : txRestart, "TerminateButton",
                  [this] { done(kTerminate); });
    if (Options_.DialogFlag(dfCustomButton))
        addButton(txHelp, "CustomButton", [this] {
            if (Setup_.CustomButtonClick && Setup_.CustomButtonClick()) done(kCustom);
        });
    addButton(txOk, "OkButton", [this] { done(kOk); })->setDefault(true);
    // Details toggles between the two forms and does not end the dialog.
    Details_ = addButton(txDetails, "DetailsButton", [this] { SetExpanded(!Expanded_); });
    buttons->addLayout(buttonRow);
    // The link exists only for a non-empty URL, which the lambda captures by value.
    if (!Options_.SupportPageUrl.empty()) {
        const QString url = QString::fromStdString(Options_.SupportPageUrl);
        // BeforeSupportPage runs first; then either the setup's opener or the desktop handler gets
        // the URL, and fromUserInput accepts text without a scheme.
        auto* link = new TLinkLabel(DialogText(texts, txSupportPage), [this, url] {
            if (Setup_.BeforeSupportPage) Setup_.BeforeSupportPage();
            if (Setup_.OpenSupportPage)
                Setup_.OpenSupportPage(url);
            else
                QDesktopServices::openUrl(QUrl::fromUserInput(url));
        });
        link->setObjectName(QStringLiteral("SupportLink"));
        buttons->addWidget(link, 0, Qt::AlignRight);
    }
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    column->addLayout(bottom);
}

void TDetailedDialog::addPages() {
    const TDadeviTextTable& texts = Options_.Texts;
    // The report text is parsed once here and shared by every page built below.
    const TReportReader report(Setup_.ReportText, Setup_.Settings);
    const std::size_t end = report.Lines().size();
    // The General page shows the lines from the first one up to the call stack's title line, which
    // it leaves out.
    const std::size_t stack = report.Section(txCallStackTitle);
    auto add = [&](TDetailedPage page, QWidget* widget, TDadeviTextIndex text) {
        // PageIndexes_ maps each TDetailedPage to its tab; pages that are not built keep -1.
        PageIndexes_[page] = Pages_->addTab(widget, DialogText(texts, text));
    };
    add(dpGeneral, ReportTextPage(report, 0, stack), txGeneral);
    StackList_ = CallStackPage(report, Setup_.State.StackColumns);
    add(dpCallStack, StackList_, txCallStack);
    if (Options_.LogFlag(lfModulesAndProcesses)) {
        ModulesList_ = TablePage(report, txModulesTitle, Setup_.State.ModuleColumns);
        ModulesList_->setObjectName(QStringLiteral("ModulesList"));
        add(dpModules, ModulesList_, txModules);
        ProcessesList_ = TablePage(report, txProcessesTitle, Setup_.State.ProcessColumns);
        ProcessesList_->setObjectName(QStringLiteral("ProcessesList"));
        add(dpProcesses, ProcessesList_, txProcesses);
    }
    if (Options_.LogFlag(lfAssemblerAndCpu)) {
        const std::size_t registers = report.Section(txRegisters);
        // Assembler runs from its title to the registers section, CPU from there to the last line;
        // std::min keeps the CPU page's start no later than the end.
        add(dpAssembler, ReportTextPage(report, report.Section(txAssemblerTitle), registers), txAssembler);
        add(dpCpu, ReportTextPage(report, std::min(registers, end), end), txCpu);
    }
    // A start tab beyond the six pages, or one whose page was not built, gives -1 and so the first
    // tab: DialogStartTab 4 without the assembler flag shows General.
    const int start =
        Options_.DialogStartTab < PageIndexes_.size() ? PageIndexes_[Options_.DialogStartTab] : -1;
    Pages_->setCurrentIndex(start >= 0 ? start : 0);
}

int TDetailedDialog::PageIndex(TDetailedPage page) const {
    // No bounds check: page must be one of the six TDetailedPage values.
    return PageIndexes_[page];
}

bool TDetailedDialog::SendChosen() const {
    return SendBox_->isChecked();
}

bool TDetailedDialog::ScreenshotChosen() const {
    return ScreenshotBox_->isChecked();
}

bool TDetailedDialog::ClipboardChosen() const {
    return ClipboardBox_->isChecked();
}

void TDetailedDialog::SetExpanded(bool expanded) {
    // Leaving the expanded form saves its state first, while the window still has the expanded
    // geometry.
    if (Expanded_ && !expanded) rememberWindowState();
    Expanded_ = expanded;
    Pages_->setVisible(expanded);
    const TDialogWindowState& state = Setup_.State;
    if (!expanded) {
        // The constraints are cleared so that adjustSize can shrink the window to the form without
        // pages before that size is fixed.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        adjustSize();
        setFixedSize(sizeHint());
        CentreOnActiveScreen(*this);
        return;
    }
    // The minimum is the size hint, held to at most 480 by 320.
    setMinimumSize(sizeHint().boundedTo(QSize(480, 320)));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QScreen* screen = ActiveScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A WindowsState of 1 restores the stored size; any other value gives the default 745 by 468.
    QRect window(0, 0, state.WindowsState == 1 ? state.Width : 745,
                 state.WindowsState == 1 ? state.Height : 468);
    // A size stored on a larger monitor is held to this one's work area.
    window.setSize(
        window.size().expandedTo(minimumSize()).boundedTo(area.isEmpty() ? window.size() : area.size()));
    // The stored place is used only when both coordinates are present; otherwise the window is
    // centred on the work area.
    if (state.WindowsState == 1 && state.Left && state.Top)
        window.moveTopLeft(QPoint(*state.Left, *state.Top));
    else
        window.moveCenter(area.center());
    window = PlaceInsideWorkArea(window, area);
    resize(window.size());
    move(window.topLeft());
}

// The size, the place and the column widths of the expanded form, kept for the next run.
void TDetailedDialog::rememberWindowState() {
    TDialogWindowState& state = Setup_.State;
    // The size and place are kept only under WindowsState 1; the column widths are kept in every
    // case.
    if (state.WindowsState == 1) {
        state.Width = width();
        state.Height = height();
        state.Left = x();
        state.Top = y();
    }
    storeWidths(state.StackColumns, StackList_);
    storeWidths(state.ModuleColumns, ModulesList_);
    storeWidths(state.ProcessColumns, ProcessesList_);
    // Saves the whole state on every call, that is, on every collapse and on every ending of the
    // expanded form.
    SaveDialogWindowState(state);
}

// The frame is known once the window shows: the whole of it must fit the work area.
void TDetailedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QScreen* screen = ActiveScreen();
    if (!Expanded_ || !screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // The frame's extra size over the client area: the title bar and the borders.
    const QSize borders = frame.size() - size();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        // The client area shrinks so the frame fits: a 1300-pixel frame around a 1284-pixel client
        // has 16 pixels of borders and, on a 1280-pixel area, gets a 1264-pixel client.
        resize(size().boundedTo(area.size() - borders));
        frame = frameGeometry();
    }
    const QRect fitted = PlaceInsideWorkArea(frame, area);
    if (fitted != frame) move(fitted.topLeft());
}

void TDetailedDialog::done(int result) {
    // A negative result is one where the dialog never showed, so there is no window state to keep.
    if (result >= 0 && Expanded_) rememberWindowState();
    QDialog::done(result);
}
