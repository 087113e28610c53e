#include "forms_editor.h"

#include "app/main_window.h"
#include "base/configuration.h"
#include "base/message_box.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/db_memo.h"
#include "editors/dosage/pattern/table_editors.h"
#include "post_refusals.h"

#include <QPushButton>

namespace {

const char* const normalisation = "Update FORMAFAR set CST='Todas' where CST = '000' or CST is null";
const char* const formsStatement =
    "select FORMAFARMA, CUSTOFIXO, VALIDADE, USOPADRAO, PRECOMINIMO, CODTRIBUTACAO, "
    "FICHATECNICA, ICMSECF, ISS, CST from FORMAFAR order by FORMAFARMA";

// "OK" is the window's cancel button exactly while the technical sheet is shown, also
// when the sheet disappears with the editor and comes back with it.
class SheetCancelButton : public QObject {
public:
    SheetCancelButton(TFormTabelas& window, QWidget* sheet, QPushButton* ok)
        : QObject(sheet), window_(window), ok_(ok) {
        sheet->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) window_.setCancelButton(ok_);
        if (event->type() == QEvent::Hide && window_.cancelButton() == ok_)
            window_.setCancelButton(window_.BotSair);
        return false;
    }

private:
    TFormTabelas& window_;
    QPushButton* ok_;
};

} // namespace

void BotFormaFarmaClick(TableEditors& editors, const EditorInstance& editor) {
    DM->ExecutaComando(normalisation);
    QFrame* panel = editors.panel(editor.panel);
    panel->setGeometry(editors.window().PainelTabelas->rect()); // fills the menu
    editors.editLock()->setLockTarget(editor.lockTarget);
    DBGrid* grid = editors.grid("DBGrid18");
    PasswordLock::paintInPanelColour(grid); // its read-only state stays
    TableSet& set = *DM->FormaFar;
    set.Close();
    set.SQLDS.CommandText = formsStatement;
    set.Open();
    if (set.RecordCount() > 0)
        set.Edit();
    else
        set.Append();
    editors.window().DesabilitaMenu();
    panel->show();
    panel->raise();
    editors.editLock()->panel->raise();
    grid->setColumnTitle(6, configuracao().TituloColunaPreco);
    if (grid->isEnabled()) grid->setFocus();
}

void PainelFormaFarmaResize(TableEditors& editors) {
    const int height = editors.panel("PainelFormaFarma")->height();
    for (const char* name : {"BitBtn12", "BitBtn15"}) {
        QPushButton* button = editors.control<QPushButton>(name);
        button->move(button->x(), height - 39);
    }
    DBGrid* grid = editors.grid("DBGrid18");
    grid->resize(grid->width(), height - 82);
}

void BitBtn12Click(TableEditors& editors) {
    auto* sheet = editors.control<QFrame>("PainelFichaTecnica");
    if (!sheet->property("followsCancelButton").toBool()) {
        new SheetCancelButton(editors.window(), sheet, editors.control<QPushButton>("BotFecharFT"));
        sheet->setProperty("followsCancelButton", true);
    }
    sheet->setGeometry(6, 39, 574, 241);
    sheet->show();
    sheet->raise();
    TableSet& set = *DM->FormaFar;
    if (set.State() != TableSetState::Edit && set.State() != TableSetState::Insert) set.Edit();
    DBMemo* memo = editors.control<DBMemo>("DBFichaTec");
    if (memo->isVisible() && memo->isEnabled()) memo->setFocus();
}

void BotFecharFTClick(TableEditors& editors) {
    TableSet& set = *DM->FormaFar;
    editors.control<DBMemo>("DBFichaTec")->store(); // what was typed, also when Escape pressed "OK"
    // A refusal the set shows itself is not shown again; any other failure of the post
    // or its write-back is shown once, so that a change that did not reach the database
    // never looks saved.
    const PostRefusalWatch refusals(set);
    try {
        set.Post();
        set.Edit();
    } catch (const TableSetError& error) {
        if (!refusals.shown()) mostraMensagem(error.text());
    } catch (const DatabaseError& error) {
        mostraMensagem(error.text());
    }
    editors.control<QFrame>("PainelFichaTecnica")->hide();
    DBGrid* grid = editors.grid("DBGrid18");
    if (grid->isVisible() && grid->isEnabled()) grid->setFocus();
}
