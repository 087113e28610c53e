// The program that the dialog paint tests start under a real X server: a window whose
// widget faults when it gets a key press or a mouse click, with the reporter built in.
//   dialog_paint_child [off-screen]
//       shows the window "Paint target" and prints READY once it has painted; a key press or
//       a click in it raises an exception that escapes the event handler, and the reporter
//       shows its dialog from there. With off-screen the program keeps the reporter's dialogs
//       off the display while Qt paints them all the same (into their buffers).
//   END (the program's end)

#include "crash/entry/reporting_application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class TFaultingWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 120, 200));
        if (!Ready_) {
            Ready_ = true;
            // From the event loop: the first paint is on its way to the screen then.
            QTimer::singleShot(200, this, [] { printLine("READY"); });
        }
    }
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("Fault from a key press"); }
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("Fault from a mouse click"); }

private:
    bool Ready_ = false;
};

// Keeps the reporter's dialogs from the display: Qt paints them where nobody sees them.
class TOffScreenDialogs : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName().startsWith(QLatin1String("DL_")))
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_DontShowOnScreen);
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    ReportingApplication application(argc, argv);
    TOffScreenDialogs offScreen;
    if (argc > 1 && std::string(argv[1]) == "off-screen") application.installEventFilter(&offScreen);
    TFaultingWidget window;
    window.setObjectName(QStringLiteral("Target"));
    window.setWindowTitle(QStringLiteral("Paint target"));
    window.setGeometry(20, 20, 300, 200);
    window.show();
    window.activateWindow();
    const int result = application.exec();
    printLine("END");
    return result;
}
