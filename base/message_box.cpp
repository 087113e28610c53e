#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

void mostraMensagem(const QString& text) {
    QString shown = text;
    shown.replace('\r', '\n');
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("MensagemBox");
    execAndGiveActivationBack(box);
}

int execAndGiveActivationBack(QDialog& box) {
    QWidget* previous = QApplication::activeWindow();
    const int answer = box.exec();
    if (previous && previous != &box && !QApplication::activeWindow()) previous->activateWindow();
    return answer;
}
