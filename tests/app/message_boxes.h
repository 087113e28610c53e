#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Collects the text of every message box the code under test opens, and closes it
// as a user pressing OK would, or the button given when the box has it.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                names.append(box->objectName());
                if (QAbstractButton* chosen = box->button(answer))
                    chosen->click();
                else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->accept();
            }
        });
        timer.start();
    }
    QStringList texts;
    QStringList names; // "MensagemBox" for the program's own messages

private:
    QTimer timer;
};
