#include "app/exception_handler.h"
#include "app/main_window.h"
#include "app/walk_log.h"
#include "crash/entry/reporting_application.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/registry/editor_registry.h"

#include <QTimer>

// Scripts that make screenshots or time the start-up ask the program to stop once its
// window is up: QUELVORA_SNAPSHOT=file.png saves the window first,
// QUELVORA_QUIT_WHEN_SHOWN=1 only quits.
static void quitWhenShownIfAsked(TFormTabelas& window) {
    const QString snapshot = qEnvironmentVariable("QUELVORA_SNAPSHOT");
    if (snapshot.isEmpty() && qEnvironmentVariableIsEmpty("QUELVORA_QUIT_WHEN_SHOWN")) return;
    QObject::connect(&window, &TFormTabelas::activated, &window, [&window, snapshot] {
        if (snapshot.isEmpty()) {
            QApplication::quit();
            return;
        }
        // Let the window paint once before it is grabbed.
        QTimer::singleShot(300, &window, [&window, snapshot] {
            window.grab().save(snapshot);
            QApplication::quit();
        });
    });
}

int main(int argc, char* argv[]) {
    // The crash reporter is already installed when main starts; exceptions that
    // escape an event handler reach it through the application.
    ReportingApplication app(argc, argv);
    app.setApplicationName("Tabelas");

    // QUELVORA_WALK_LOG=file: what a script that drives the program needs to know.
    if (const QString walkLog = qEnvironmentVariable("QUELVORA_WALK_LOG"); !walkLog.isEmpty())
        startWalkLog(walkLog);

    // The data module reads the configuration and prepares the connection; an error
    // there skips the rest of its creation step, and the program goes on starting.
    TDM dataModule;
    protegido([&dataModule] { dataModule.DataModuleCreate(); });

    TFormTabelas window;
    TableEditors editors(window, editorRegistry());
    window.FormCreate();
    quitWhenShownIfAsked(window);
    window.show();
    window.activateWindow();
    return app.exec();
}
