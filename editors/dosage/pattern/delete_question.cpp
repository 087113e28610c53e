/*
 * Shows a modal OK/Cancel question titled with the application's name and reports whether OK was
 * chosen.
 */
#include "delete_question.h"

#include "base/message_box.h"

#include <QApplication>
#include <QMessageBox>

bool confirmsDelete(QWidget* parent) {
    QMessageBox ask(QMessageBox::Question, QApplication::applicationName(), "Delete record?",
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return execAndGiveActivationBack(ask) == QMessageBox::Ok;
}
