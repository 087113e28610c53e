// The program's own window and editors run as tabelas runs them, in a process of their own
// with the leak catcher built in, for the check that a whole run leaves no false leak:
//   leak_tabelas_child login [leave-one-object]
//       logs in as the demo user on a fresh demo database, opens the units editor, leaves it
//       and closes the window; then, when asked, leaves one timer object unreleased
// Prints "STEP name" as it goes and "DONE" at the end; the leak report, if any, is left in
// the log file of the options stored in the program.

#include "app/main_window.h"
#include "base/configuration.h"
#include "crash/entry/reporting_application.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/registry/editor_registry.h"
#include "tests/app/message_boxes.h"
#include "tests/support/suite_folders.h"
#include "tests/support/test_database.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

QTimer* volatile leftBehind = nullptr;

void step(const char* name) {
    std::printf("STEP\tname=%s\n", name);
    std::fflush(stdout);
}

void click(TFormTabelas& window, const char* button) {
    if (auto* target = window.findChild<QPushButton*>(button)) QTest::mouseClick(target, Qt::LeftButton);
}

int logInUseAnEditorAndClose() {
    SuiteFolders folders;
    configuracao() = Configuracao();
    TestDatabase database{TestDatabase::Rows::Demo};
    TDM dataModule;
    database.pointAt(dataModule.SQLConnection1);
    TFormTabelas window;
    TableEditors editors(window, editorRegistry());
    QSignalSpy activations(&window, &TFormTabelas::activated);
    window.FormCreate();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitFor([&] { return activations.count() == 1; })) return 1;
    step("shown");
    {
        MessageBoxAnswerer boxes;
        window.EditNome->setFocus();
        window.EditNome->clear();
        QTest::keyClicks(window.EditNome, "demo");
        QTest::keyClick(window.EditNome, Qt::Key_Return);
        QTest::keyClicks(window.EditSenhaU, "1234");
        QTest::keyClick(window.EditSenhaU, Qt::Key_Return);
        if (!boxes.texts.isEmpty() || !window.BotSair->isEnabled()) return 1;
    }
    step("logged-in");
    click(window, "BotUnidades");
    if (!editors.panel("PainelUnidades")->isVisible()) return 1;
    step("editor-open");
    click(window, "BitBtn18");
    if (editors.panel("PainelUnidades")->isVisible()) return 1;
    step("editor-closed");
    window.close();
    step("closed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ReportingApplication application(argc, argv);
    if (argc < 2 || std::string(argv[1]) != "login") return 2;
    const int result = logInUseAnEditorAndClose();
    if (argc > 2 && std::string(argv[2]) == "leave-one-object") leftBehind = new QTimer; // a leak on purpose
    if (result == 0) std::puts("DONE");
    return result;
}
