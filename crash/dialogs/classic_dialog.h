#pragma once

// The classic dialog (dialog kind 2): a short apology, the message, and what the user may
// add or choose: restart or terminate, send, what he was doing, his e-mail address.
//   crash/dialogs/classic_dialog.h: TClassicDialogSetup, TClassicDialog.

#include "crash/options/module_options.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the report run decides before the dialog shows.
struct TClassicDialogSetup {
    QString Caption;
    QString Message;
    bool OfferTermination = false; // TerminateChoice not 0 and more runs than the threshold
    bool OfferSending = false;     // DialogFlags member 7, a delivery configured, no duplicate
    bool SendPreselected = false;
    QString StoredEmail;
    // The custom-button event; true when a handler asks to close the dialog.
    std::function<bool()> CustomButtonClick;
};

class TClassicDialog : public QDialog {
public:
    // How the dialog ended, as its result.
    enum TEnding { kCloseBox = 0, kSend = 10, kClose, kDetails, kCustom };

    TClassicDialog(const TDadeviModuleOptions& options, TClassicDialogSetup setup);

    // The results, read after the dialog ended: send chosen starts as the preselection.
    bool SendChosen() const { return SendChosen_; }
    bool TerminationRequested() const;
    QString Email() const;     // trimmed; empty or valid
    QString Reproduce() const; // trimmed

    // Before an ending that leaves no one to answer (the auto close): an invalid address is
    // dropped instead of being shown.
    void DropInvalidEmailOnEnd() { DropInvalidEmail_ = true; }

    // An address must hold both "@" and ".", and be one that mail can carry; an empty field
    // is no address at all.
    static bool ValidEmail(const QString& email);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();

    const TDadeviModuleOptions& Options_;
    TClassicDialogSetup Setup_;
    bool SendChosen_;
    bool DropInvalidEmail_ = false;
    QCheckBox* TerminateBox_ = nullptr;
    QPlainTextEdit* ReproduceEdit_ = nullptr;
    QLineEdit* EmailEdit_ = nullptr;
    QPushButton* DefaultButton_ = nullptr;
};
