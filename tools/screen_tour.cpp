// Takes the pictures of the README: the program's own window and editors on a demo
// database, driven as a user drives them, each screen grabbed into a PNG file.
// Run by tools/screenshots.sh on Qt's offscreen platform, so no display is needed.
//
//     screen-tour FOLDER DATABASE
//
// DATABASE is a server path such as 127.0.0.1:/tmp/demo.fdb; the configuration file
// beside the program gives the rest, as it does to the program.
#include "app/main_window.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/password_lock.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/registry/editor_registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

// One step of the tour: an action, then the picture of the window it leaves, if any.
struct Step {
    const char* press = nullptr;   // a button of the window
    const char* trigger = nullptr; // an item of an editor's pop-up menu
    const char* shows = nullptr;   // a panel that must be shown after the action
    const char* picture = nullptr; // the file the window is grabbed into
    std::function<void(TFormTabelas&, TableEditors&)> act = nullptr; // anything else
};

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int fail(const QString& why) {
    std::fprintf(stderr, "screen-tour: %s\n", qPrintable(why));
    return 1;
}

// Types `text` into a cell of a grid as a user does, and presses Enter.
void typeAndEnter(TableEditors& editors, const char* name, int column, const QString& text) {
    DBGrid* grid = editors.grid(name);
    grid->setFocus();
    grid->selectDataColumn(column);
    grid->edit(grid->currentIndex());
    auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!cell) return;
    cell->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(cell, &enter);
}

const std::vector<Step>& tour() {
    static const std::vector<Step> steps = {
        {.picture = "login.png",
         .act = [](TFormTabelas& window, TableEditors&) { window.EditNome->setText("DEMO"); }},
        {.press = "BotOkSenha",
         .picture = "table-menu.png",
         .act = [](TFormTabelas& window, TableEditors&) { window.EditSenhaU->setText("1234"); }},
        {.press = "BotFormaFarma", .shows = "PainelFormaFarma", .picture = "forms.png"},
        {.press = "BitBtn12", .shows = "PainelFichaTecnica", .picture = "technical-sheet.png"},
        {.press = "BotFecharFT"},
        {.press = "BitBtn15"},
        {.press = "BotCapsulas", .shows = "PainelTabCapsulas", .picture = "capsules.png"},
        {.trigger = "Conferirosvolumesdascpsulas1",
         .shows = "PainelVolumesDasCapsulas",
         .picture = "capsule-picture.png"},
        {.press = "BitBtn19"},
        {.shows = "PainelSenha",
         .picture = "edit-lock.png",
         .act = [](TFormTabelas&, TableEditors& editors) { editors.editLock()->editTable(); }},
        {.act = [](TFormTabelas&, TableEditors& editors) { editors.editLock()->panel->hide(); }},
        {.press = "BitBtn38"},
        {.press = "BotFaixaCap", .shows = "PainelFaixaCap", .picture = "capsule-range.png"},
        {.press = "BitBtn4"},
        {.press = "BotCorCap", .shows = "PainelCorCapsula", .picture = "capsule-colours.png"},
        {.press = "BitBtn9"},
        {.press = "BotUnidades", .shows = "PainelUnidades", .picture = "units.png"},
        {.press = "BitBtn18"},
        {.press = "BotConvUnid", .shows = "PainelConvUnid", .picture = "unit-conversions.png"},
        {.press = "BitBtn32"},
        {.press = "BotGrupo", .shows = "PainelGrupos", .picture = "groups.png"},
        {.press = "BitBtn36"},
        {.press = "BotUso", .shows = "PainelUso", .picture = "uses.png"},
        {.press = "BitBtn24"},
        // The caption the configuration's conversion mode gives picks the editor.
        {.press = "BotUIXGR", .shows = "PainelUIXGR", .picture = "conversion-mg.png"},
        {.press = "BitBtn3"},
        {.press = "BotUIXGR",
         .shows = "PainelUIporGRAMA",
         .picture = "conversion-g.png",
         .act = [](TFormTabelas& window, TableEditors&) { window.BotUIXGR->setText("Conversão para g"); }},
        {.press = "BitBtn21", .shows = "PainelIncluir", .picture = "conversion-include.png"},
        {.shows = "DBGrid9",
         .picture = "conversion-name-list.png",
         .act =
             [](TFormTabelas&, TableEditors& editors) {
                 editors.control<QLineEdit>("EditComponente")->setText("Vitamina B");
                 editors.control<QLineEdit>("EditUnid")->setFocus(); // leaving the box checks the name
             }},
        {.press = "BitBtn23"},
        {.shows = "PainelSenha2",
         .picture = "conversion-lock.png",
         .act = [](TFormTabelas&, TableEditors& editors) { editors.conversionLock()->editTable(); }},
        {.act = [](TFormTabelas&, TableEditors& editors) { editors.conversionLock()->panel->hide(); }},
        {.press = "BitBtn20"},
        {.press = "BotExcipien", .shows = "PainelTabExcipientes", .picture = "excipients.png"},
        {.press = "BitBtn1"},
        {.press = "BotExcipcorr", .shows = "PainelExcipC", .picture = "default-excipient.png"},
        {.press = "BitBtn2"},
        {.press = "bitbtn14", .shows = "PainelTabEmbalagem", .picture = "packaging.png"},
        {.shows = "PainelOpcoesDeComponentes",
         .picture = "packaging-options.png",
         .act = [](TFormTabelas&, TableEditors& editors) { typeAndEnter(editors, "DBGrid8", 1, "frasco"); }},
        {.press = "BitBtn17"},
        {.press = "BitBtn13"},
        {.press = "BotSitEsp", .shows = "PainelSituacoesEspeciais", .picture = "special-situations.png"},
        {.shows = "PainelPesqComp",
         .picture = "component-search.png",
         .act =
             [](TFormTabelas&, TableEditors& editors) {
                 DM->CondEsp->Append();
                 typeAndEnter(editors, "DBGrid6", 0, "vitamina c");
             }},
        {.press = "AbandonaPesqComp"},
        {.press = "BitBtn6"},
        {.press = "BotListas", .shows = "PainelListas", .picture = "controlled-lists.png"},
        {.press = "BitBtn5"},
        {.press = "BotTabPoso", .shows = "PainelTabPoso", .picture = "posology.png"},
        {.press = "BitBtn8"},
    };
    return steps;
}

int runTour(TFormTabelas& window, TableEditors& editors, const QDir& folder) {
    for (const Step& step : tour()) {
        if (step.act) step.act(window, editors);
        if (step.trigger) {
            auto* item = window.findChild<QAction*>(step.trigger);
            if (!item) return fail(QString("no menu item %1").arg(step.trigger));
            item->trigger();
        }
        if (step.press) {
            auto* button = window.findChild<QPushButton*>(step.press);
            if (!button || !button->isVisible() || !button->isEnabled())
                return fail(QString("the button %1 can't be pressed").arg(step.press));
            button->click();
        }
        settle(150); // painted, and the focus settled
        if (step.shows) {
            auto* panel = window.findChild<QWidget*>(step.shows);
            if (!panel || !panel->isVisible()) return fail(QString("%1 is not shown").arg(step.shows));
        }
        if (!step.picture) continue;
        const QString file = folder.filePath(step.picture);
        if (!window.grab().save(file)) return fail("can't write " + file);
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName("Tabelas");
    if (argc != 3) return fail("usage: screen-tour FOLDER DATABASE");
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    TDM dataModule;
    dataModule.DataModuleCreate();
    dataModule.SQLConnection1.Params.setValue("Database", QString::fromLocal8Bit(argv[2]));
    TFormTabelas window;
    TableEditors editors(window, editorRegistry());
    window.FormCreate();

    // A message box would wait for a user who is not there: its text is the failure.
    QString refusal;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&refusal] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->text();
            box->reject();
        }
    });
    boxes.start(100);

    bool activated = false;
    QObject::connect(&window, &TFormTabelas::activated, [&activated] { activated = true; });
    window.show();
    window.activateWindow();
    for (int waited = 0; !activated && waited < 100; ++waited)
        settle(100);
    if (!activated) return fail("the window was not activated");
    const int result = runTour(window, editors, folder);
    if (!refusal.isEmpty()) return fail("a message box came up: " + refusal);
    return result;
}
