#pragma once

// The application object of a program that carries the reporter: whatever an event handler
// throws is caught where the framework delivers the event and passed to ExceptionManager
// (windowed output); the framework's own error message follows only when it asks for it.
//   crash/entry/reporting_application.h: ReportingApplication, HandleFrameworkException.

#include <QApplication>

class ReportingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// For the current exception of a catch clause of the framework's own: ExceptionManager,
// then, when it says so, the framework's plain error message.
void HandleFrameworkException();
