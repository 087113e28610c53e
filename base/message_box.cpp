/*
 * Shows modal boxes titled with the application name, parented to the active window and given
 * object names a script can find. After each one, activation goes back to the window that had it.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

void mostraMensagem(const QString& text) {
    QString shown = text;
    // Only CR is replaced here, so CR LF becomes two line breaks, unlike in confirmaAviso.
    shown.replace('\r', '\n');
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("MensagemBox");
    execAndGiveActivationBack(box);
}

bool confirmaAviso(const QString& text) {
    QString shown = text;
    shown.replace("\r\n", "\n").replace('\r', '\n');
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), shown,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setObjectName("AvisoBox");
    return execAndGiveActivationBack(box) == QMessageBox::Yes;
}

int execAndGiveActivationBack(QDialog& box) {
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int answer = box.exec();
    if (previous && previous != &box && previous->isVisible()) previous->activateWindow();
    return answer;
}
