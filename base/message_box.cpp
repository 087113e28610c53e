#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

void mostraMensagem(const QString& text) {
    QString shown = text;
    shown.replace('\r', '\n');
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("MensagemBox");
    box.exec();
}
