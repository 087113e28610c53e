/*
 * Builds the dialog that asks the user for the steps to reproduce the error: a wrapping label, a
 * text field that takes all spare height, and a right-aligned default OK button that accepts the
 * dialog. Steps returns the field's text trimmed.
 */
#include "crash/dialogs/reproduce_request.h"

#include "crash/dialogs/dialog_texts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TReproduceRequest::TReproduceRequest(const TDadeviTextTable& texts) : Steps_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("DL_REQUEST"));
    setWindowTitle(DialogText(texts, txRequest));
    setFont(DialogFont());
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(DialogText(texts, txDescribeSteps));
    label->setObjectName(QStringLiteral("RequestLabel"));
    label->setWordWrap(true); // its height follows the wrapped text
    Steps_->setObjectName(QStringLiteral("RequestEdit"));
    // Tab moves the focus on to OK instead of typing a tab into the steps.
    Steps_->setTabChangesFocus(true);
    auto* ok = new QPushButton(DialogText(texts, txRequestOk));
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    column->addWidget(label);
    column->addWidget(Steps_, 1);
    column->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(360, 220);
}

QString TReproduceRequest::Steps() const {
    return Steps_->toPlainText().trimmed();
}
