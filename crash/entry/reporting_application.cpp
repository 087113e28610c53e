/*
 * Catches whatever an event handler throws at the point where the framework delivers the event,
 * and hands it to ExceptionManager with windowed output. The framework's plain error box follows
 * only when ExceptionManager returns true and the exception is not an EAbort.
 */
#include "crash/entry/reporting_application.h"

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/exception_classes.h"
#include "crash/entry/exception_manager.h"
#include "crash/threads/thread_state.h"

#include <QMessageBox>

bool ReportingApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleFrameworkException();
        return false;
    }
}

void HandleFrameworkException() {
    TThreadState& me = ThisThread();
    // The previous flag is restored afterwards, so a nested delivery does not clear the flag of an
    // outer one.
    const bool outer = me.InFrameworkHandler;
    me.InFrameworkHandler = true;
    const bool standardHandling = ExceptionManager(nullptr, nullptr, omWindowed, nullptr);
    me.InFrameworkHandler = outer;
    if (!standardHandling) return;
    const TDadeviExceptionObject exception = CurrentCaughtException();
    if (exception.As<EAbort>()) return; // silent by definition
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromStdString(exception.Message));
}
