/*
 * Installs one application-wide event filter that appends a line to a file for each event it
 * watches: windows other than FormTabelas shown, Painel panels shown and hidden, and focus
 * changes. A panel's buttons are listed with their screen centres 100 ms after it shows. Every
 * event passes on untouched. startWalkLog only creates the object; its parent qApp deletes it, and
 * the file stays open until then.
 */
#include "walk_log.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

class WalkLog : public QObject {
public:
    // Unbuffered so that each line reaches the file at once, where a script reading it alongside
    // can see it.
    explicit WalkLog(const QString& file) : QObject(qApp), file_(file) {
        file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
                break; // no answer awaited
            // The main window is not reported as a window, and its panels are children rather than
            // windows, so they fall to the panel case.
            if (widget->isWindow() && widget != mainWindow())
                shownWindow(widget);
            else if (isPanel(widget))
                shownPanel(widget);
            break;
        case QEvent::Hide:
            if (isPanel(widget)) write("hidden " + widget->objectName());
            break;
        case QEvent::FocusIn:
            write("focus " + widget->objectName());
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its widget as if no filter were installed.
        return false;
    }

private:
    static QWidget* mainWindow() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->objectName() == "FormTabelas") return window;
        return nullptr;
    }
    static bool isPanel(const QWidget* widget) {
        return widget->objectName().startsWith("Painel") && !widget->isWindow();
    }
    void shownPanel(QWidget* panel) {
        write("shown " + panel->objectName());
        // Once the panel has its final size and the buttons their places.
        QTimer::singleShot(100, this, [this, panel = QPointer<QWidget>(panel)] {
            if (!panel || !panel->isVisible()) return;
            const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
            for (QPushButton* button : buttons) {
                if (!button->isVisible() || !button->isEnabled() || button->objectName().isEmpty()) continue;
                const QPoint centre = button->mapToGlobal(button->rect().center());
                write(QString("button %1 %2 %3").arg(button->objectName()).arg(centre.x()).arg(centre.y()));
            }
        });
    }
    void shownWindow(QWidget* window) {
        QString text = window->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(window)) text += ": " + box->text();
        // simplified folds line breaks and runs of blanks into single spaces, which keeps a
        // multi-line message box text on one line of the file.
        write(QString("window %1 %2").arg(window->metaObject()->className(), text.simplified()));
    }
    void write(const QString& line) { file_.write((line + '\n').toUtf8()); }

    QFile file_;
};

} // namespace

void startWalkLog(const QString& file) {
    new WalkLog(file);
}
