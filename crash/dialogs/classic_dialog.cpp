/*
 * Builds and runs the classic crash dialog. It has a white band with the apology and the error
 * picture, then the message, which scrolls when tall. Below that come only the controls the setup
 * and the options ask for: a terminate or restart box, the send texts, a details link, a field for
 * the steps, an e-mail field and the button row. The constructor builds everything, then fixes
 * both sizes so the dialog cannot be resized. Every ending passes through done, which checks the
 * typed address and records the send choice. The accessors read the widgets afterwards and give an
 * empty or false result for any widget that was never built.
 */
#include "crash/dialogs/classic_dialog.h"

#include "crash/dialogs/dialog_pictures.h"
#include "crash/dialogs/dialog_run.h"
#include "crash/dialogs/dialog_texts.h"
#include "crash/dialogs/link_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The column's margins are 3 on each side, so 419 - 6 = 413 pixels are left, exactly the band's
// width.
constexpr int kWidth = 419;
constexpr int kBandWidth = 413;
constexpr int kBandHeight = 51;
constexpr int kReproduceLines = 4;
// Height in pixels above which the message goes into a scroll area of this fixed height.
constexpr int kMessageHeightLimit = 240;
constexpr int kLongestWord = 48; // characters of a run that fit the message's width

// Returns an unparented label; the dialog owns it once a layout belonging to the dialog takes it.
QLabel* wrappedLabel(const QString& text, const char* name, bool bold = false) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFont(DialogFont(bold));
    return label;
}

// A message of any length leaves the dialog on the screen: beyond a few lines it scrolls.
QWidget* messageArea(QLabel* message) {
    // The body's margins are 8 on each side, so the label gets 413 - 16 = 397 pixels and its
    // wrapped height is measured at that width before it is shown.
    const int width = kBandWidth - 16;
    const int height = message->heightForWidth(width);
    if (height <= kMessageHeightLimit) return message;
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("ExceptionMessageArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The label wraps, so no horizontal bar is needed; a resizable widget keeps the label at the
    // area's width so that it wraps the same way inside the area.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(message);
    // A message 600 pixels tall, for example, shows 240 pixels with a vertical scroll bar.
    area->setFixedHeight(kMessageHeightLimit);
    return area;
}

// The white band on top: the apology in bold and the error picture at the right.
QFrame* band(const TDadeviTextTable& texts) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("Band"));
    frame->setFixedSize(kBandWidth, kBandHeight);
    frame->setFrameShape(QFrame::Box);
    // The selector names the frame's object, so the white ground and the border apply to the frame
    // and not to the labels inside it.
    frame->setStyleSheet(QStringLiteral("#Band { background: white; border: 1px solid black; }"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 4, 8, 4);
    QLabel* apology = wrappedLabel(DialogText(texts, txClassicApology), "Apology", true);
    // Stretch 1 gives the apology all the room the picture does not need, which keeps the picture
    // at its natural size on the right.
    row->addWidget(apology, 1);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("ErrorPicture"));
    picture->setPixmap(DialogPicture(TDialogPicture::Error));
    row->addWidget(picture);
    return frame;
}

} // namespace

// SendChosen_ reads Setup_, which is declared before it and so is already moved in; done may
// change this starting value.
TClassicDialog::TClassicDialog(const TDadeviModuleOptions& options, TClassicDialogSetup setup)
    : Options_(options), Setup_(std::move(setup)), SendChosen_(Setup_.SendPreselected) {
    setObjectName(QStringLiteral("DL_MS_DIALOG"));
    setWindowTitle(Setup_.Caption);
    setFont(DialogFont());
    // The layout must be complete before the sizes below are taken from it.
    build();
    setFixedWidth(kWidth);
    // Wrapped labels make the layout's height depend on its width, so the height is computed for
    // the fixed 419 pixels; otherwise the size hint decides.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth)
                                                 : sizeHint().height());
    CentreOnActiveScreen(*this);
}

void TClassicDialog::build() {
    const TDadeviTextTable& texts = Options_.Texts;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 8);
    column->setSpacing(8);
    column->addWidget(band(texts));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(8);
    column->addLayout(body);
    body->addWidget(
        messageArea(wrappedLabel(WithBreaksInLongWords(Setup_.Message, kLongestWord), "ExceptionMessage")));

    // A TerminateChoice of 1 labels the box as terminate; any other value labels it as restart.
    if (Setup_.OfferTermination) {
        const TDadeviTextIndex text =
            Options_.TerminateChoice == 1 ? txTerminateApplication : txRestartApplication;
        TerminateBox_ = new QCheckBox(DialogText(texts, text));
        TerminateBox_->setObjectName(QStringLiteral("TerminateBox"));
        body->addWidget(TerminateBox_);
    }
    if (Setup_.OfferSending) {
        body->addWidget(wrappedLabel(DialogText(texts, txTellUs), "SendTitle", true));
        body->addWidget(wrappedLabel(DialogText(texts, txReportCreated), "SendText"));
    }
    if (Options_.DialogFlag(dfDetailsLink)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        QLabel* seeData = wrappedLabel(DialogText(texts, txSeeReportData), "SeeReportData");
        // Unwrapped, so the link sits right after this text on one line; the stretch keeps both on
        // the left.
        seeData->setWordWrap(false);
        row->addWidget(seeData);
        // The link ends the dialog with kDetails through done, so the e-mail check applies to it
        // as well.
        auto* link = new TLinkLabel(DialogText(texts, txClickHere), [this] { done(kDetails); });
        link->setObjectName(QStringLiteral("DetailsLink"));
        row->addWidget(link);
        row->addStretch(1);
        body->addLayout(row);
    }
    if (Options_.LogFlag(lfAskReproduceSteps)) {
        body->addWidget(wrappedLabel(DialogText(texts, txWhatWereYouDoing), "ReproduceLabel"));
        ReproduceEdit_ = new QPlainTextEdit;
        ReproduceEdit_->setObjectName(QStringLiteral("ReproduceEdit"));
        ReproduceEdit_->setTabChangesFocus(true);
        // Four lines plus 10 pixels of frame: with a line spacing of 15 pixels the field is 70
        // pixels tall.
        ReproduceEdit_->setFixedHeight(QFontMetrics(ReproduceEdit_->font()).lineSpacing() * kReproduceLines +
                                       10);
        body->addWidget(ReproduceEdit_);
    }
    // Without sending, EmailEdit_ stays null and Email() returns an empty string.
    if (Setup_.OfferSending) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(DialogText(texts, txEmailAddress) + QLatin1Char(' '));
        label->setObjectName(QStringLiteral("EmailLabel"));
        EmailEdit_ = new QLineEdit(Setup_.StoredEmail);
        EmailEdit_->setObjectName(QStringLiteral("EmailEdit"));
        row->addWidget(label);
        row->addWidget(EmailEdit_, 1);
        body->addLayout(row);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 0);
    if (Options_.DialogFlag(dfCustomButton)) {
        auto* custom = new QPushButton(DialogText(texts, txHelp));
        custom->setObjectName(QStringLiteral("CustomButton"));
        // Not auto-default, so focusing it does not take the Return key from the default button.
        custom->setAutoDefault(false);
        connect(custom, &QPushButton::clicked, this, [this] {
            // The dialog closes only when a handler exists and returns true; otherwise it stays
            // open.
            if (Setup_.CustomButtonClick && Setup_.CustomButtonClick()) done(kCustom);
        });
        buttons->addWidget(custom);
    }
    buttons->addStretch(1);
    auto* send = new QPushButton(DialogText(texts, txSendErrorReport));
    send->setObjectName(QStringLiteral("SendButton"));
    // Hidden and disabled when sending is not offered, so neither a click nor a key can reach it.
    send->setVisible(Setup_.OfferSending);
    send->setEnabled(Setup_.OfferSending);
    connect(send, &QPushButton::clicked, this, [this] { done(kSend); });
    buttons->addWidget(send);
    // The close button reads as declining to send only when sending was offered and preselected;
    // otherwise it reads OK.
    const bool dontSend = Setup_.OfferSending && Setup_.SendPreselected;
    auto* close = new QPushButton(DialogText(texts, dontSend ? txDontSend : txOk));
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QPushButton::clicked, this, [this] { done(kClose); });
    buttons->addWidget(close);
    // Return presses the default button, which has the keyboard at start; the link is one
    // Tab away.
    DefaultButton_ = Setup_.OfferSending ? send : close;
    DefaultButton_->setDefault(true);
    column->addLayout(buttons);
}

void TClassicDialog::showEvent(QShowEvent* event) {
    // Focus is set after the base class has shown the window, so the default button holds the
    // keyboard when the dialog appears.
    QDialog::showEvent(event);
    DefaultButton_->setFocus(Qt::OtherFocusReason);
}

bool TClassicDialog::ValidEmail(const QString& email) {
    // What the SMTP dialogue can carry as a sender: at most 254 characters, 64 before the
    // "@", printable ASCII without spaces.
    constexpr qsizetype kLongestAddress = 254;
    constexpr qsizetype kLongestLocalPart = 64;
    // lastIndexOf gives the number of characters before the last "@"; with no "@" it is -1, which
    // passes here and is rejected by the final test.
    if (email.size() > kLongestAddress || email.lastIndexOf(QLatin1Char('@')) > kLongestLocalPart)
        return false;
    for (const QChar c : email)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) return false;
    return email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.'));
}

bool TClassicDialog::TerminationRequested() const {
    return TerminateBox_ && TerminateBox_->isChecked();
}

QString TClassicDialog::Email() const {
    // A typed address that fails the check comes back empty, so callers get either nothing or a
    // valid address.
    const QString email = EmailEdit_ ? EmailEdit_->text().trimmed() : QString();
    return ValidEmail(email) ? email : QString();
}

QString TClassicDialog::Reproduce() const {
    return ReproduceEdit_ ? ReproduceEdit_->toPlainText().trimmed() : QString();
}

void TClassicDialog::done(int result) {
    if (result < 0) { // it never showed: nothing was chosen
        QDialog::done(result);
        return;
    }
    // Trimmed the same way as in Email(), so both agree on what counts as empty.
    const QString email = EmailEdit_ ? EmailEdit_->text().trimmed() : QString();
    // Any ending, the close box included, is refused while a non-empty invalid address is typed;
    // the error shows and the focus returns to the field. After DropInvalidEmailOnEnd the dialog
    // closes anyway and Email() returns empty.
    if (!email.isEmpty() && !ValidEmail(email) && !DropInvalidEmail_) {
        QMessageBox box(QMessageBox::Critical, DialogText(Options_.Texts, txErrorCaption),
                        DialogText(Options_.Texts, txInvalidEmail), QMessageBox::Ok, this);
        box.exec();
        EmailEdit_->setFocus();
        return;
    }
    // Send sets the choice and Close clears it when sending was offered; the close box, Details
    // and Custom keep the preselection.
    if (result == kSend) SendChosen_ = true;
    if (result == kClose && Setup_.OfferSending) SendChosen_ = false;
    QDialog::done(result);
}
