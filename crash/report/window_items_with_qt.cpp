/*
 * Fills the window items from Qt: the class and title of the active window, or of the first
 * visible top-level widget when none is active; the class and text of the focused widget; and the
 * primary screen's size, depth and vertical logical DPI. It returns at once when the application
 * object is not a QApplication, for example a QCoreApplication, so those items keep their earlier
 * values.
 */
#include "crash/report/window_items.h"

#include "crash/report/report_format.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

// The text a control shows: its user property (the text of an edit box, the caption of a
// button, the current item of a list), a password field written as "*".
std::string controlText(const QWidget& control) {
    QString text;
    if (const QMetaProperty property = control.metaObject()->userProperty(); property.isValid())
        text = property.read(&control).toString();
    else
        text = control.windowTitle();
    // Masking needs all three: the upper-cased class name contains "EDIT", the control is a
    // QLineEdit, and its echo mode is not Normal. One star is written per character, so "abc"
    // shows as "***".
    const QString className = QString::fromLatin1(control.metaObject()->className()).toUpper();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control);
        className.contains("EDIT") && edit != nullptr && edit->echoMode() != QLineEdit::Normal)
        text = QString(edit->text().size(), QLatin1Char('*'));
    return CollapseControlCharacters(text.toStdString());
}

} // namespace

void CollectWindowItems(TDadeviGeneralValues& values) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QWidget* form = QApplication::activeWindow();
    if (form == nullptr)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) {
                form = widget;
                break;
            }
    if (form != nullptr) {
        values[giFormClass] = form->metaObject()->className();
        values[giFormText] = CollapseControlCharacters(form->windowTitle().toStdString());
    }
    if (const QWidget* control = QApplication::focusWidget()) {
        values[giControlClass] = control->metaObject()->className();
        values[giControlText] = controlText(*control);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        // The result looks like "1920 x 1080, 24 bit".
        values[giDisplayMode] = std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", " +
                                std::to_string(screen->depth()) + " bit";
        // The logical DPI is rounded to the nearest integer, so 96.0 becomes "96".
        values[giDisplayDpi] = std::to_string(std::lround(screen->logicalDotsPerInchY()));
    }
}
