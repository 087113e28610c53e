#pragma once

// The request for the steps to reproduce the error: a label, a text field and OK.
//   crash/dialogs/reproduce_request.h: TReproduceRequest.

#include "crash/report/text_table.h"

#include <QDialog>

class QPlainTextEdit;

class TReproduceRequest : public QDialog {
public:
    explicit TReproduceRequest(const TDadeviTextTable& texts);

    // What the user typed, trimmed.
    QString Steps() const;

private:
    QPlainTextEdit* Steps_;
};
