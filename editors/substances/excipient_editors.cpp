/*
 * Runs the two excipient editors: a priority grid over the Excipientes set with a button that
 * rebuilds it, and a default-excipient dialog whose drop-down lists the names in that set. The
 * menu rows and the screens are plain descriptions, tied to each other by panel name, and they
 * hook the handlers below in through their open, click and custom-exit entries. BotExcipcorrClick
 * fills the list from Excipientes and closes the set again before the panel shows. BitBtn2Click
 * turns the chosen name back into its code, posts it into ExcipCor, then closes both sets and
 * hides the panel. btn_1Click closes Excipientes around the rebuild, so the grid reopens on the
 * new rows.
 */
#include "excipient_editors.h"

#include "app/main_window.h"
#include "base/message_box.h"
#include "data/data_module.h"
#include "data/table_rebuilds.h"
#include "editors/dosage/pattern/db_combo_box.h"
#include "editors/dosage/pattern/editor_screens.h"
#include "editors/dosage/pattern/table_editors.h"

#include <QApplication>
#include <QPointer>

namespace {

// Asked through confirmaAviso before the rebuild; any answer but yes returns with the set still
// open and untouched.
const char* const reloadQuestion =
    "Tem certeza que deseja recarregar a tabela? \r\nAo recarregar a tabela, todos os dados inclusive a "
    "prioridade do excipiente será apagada.";

// The window takes no input while a long step lets it repaint; afterwards the
// keyboard goes back where it was.
class BusyWindow {
public:
    // The focus widget is read before the window is disabled, because disabling it can take the
    // focus away and leave nothing to restore.
    explicit BusyWindow(QWidget& window) : window_(window), focus_(window.focusWidget()) {
        window_.setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Undoes the constructor in reverse order, and runs while an exception unwinds too. If the
    // saved focus widget was deleted in the meantime, the QPointer is null and nothing is focused.
    ~BusyWindow() {
        QApplication::restoreOverrideCursor();
        window_.setEnabled(true);
        if (focus_) focus_->setFocus();
    }
    // A copy would pop the override cursor a second time and enable the window before the real
    // scope ends.
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    // Held by reference, so the window must outlive this object.
    QWidget& window_;
    QPointer<QWidget> focus_;
};

} // namespace

std::vector<EditorInstance> excipientEditors() {
    using enum ExitStep;
    // The first row exits through the standard LeaveOpen step. The second has a Custom exit that
    // calls BitBtn2Click and replaces the standard open with BotExcipcorrClick, which fills its
    // list first.
    return {{.menuButton = "BotExcipien",
             .panel = "PainelTabExcipientes",
             .container = Container::Window,
             .bounds = {20, 90, 593, 267},
             .fills = true,
             .lockTarget = 0,
             .tableSet = "Excipientes",
             .focusControl = "DBGrid1",
             .exits = {{.button = "BitBtn1", .steps = {LeaveOpen}}}},
            {.menuButton = "BotExcipcorr",
             .panel = "PainelExcipC",
             .container = Container::Window,
             .bounds = {145, 126, 493, 159},
             .fills = false,
             .lockTarget = 0,
             .tableSet = "ExcipCor",
             .focusControl = "DBCExcipCor",
             .exits = {{.button = "BitBtn2", .steps = {Custom}, .custom = BitBtn2Click}},
             .open = BotExcipcorrClick}};
}

// The panel names here must match those of excipientEditors. Only PRIORIDADE can be edited in the
// grid, from a pick list of 1 to 10. BitBtn1 and BitBtn2 get no click here because their exits
// come from the editor rows.
std::vector<EditorScreen> excipientScreens() {
    using enum ControlKind;
    return {
        {.panel = "PainelTabExcipientes",
         .title = "Prioridades dos Excipientes",
         .controls =
             {{.kind = Grid,
               .name = "DBGrid1",
               .bounds = {10, 35, 765, 468},
               .columns = {{.field = "EXCIPIENTE", .title = "Descrição", .width = 405, .readOnly = true},
                           {.field = "CODIGO", .title = "Código", .width = 195, .readOnly = true},
                           {.field = "PRIORIDADE",
                            .title = "Prioridade",
                            .width = 80,
                            .pickList = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}},
               .enterSteps = {{"EXCIPIENTE", 1}, {"CODIGO", 0}}},
              {.kind = Button,
               .name = "btn_1",
               .bounds = {10, 508, 380, 30},
               .text = "Recarregar Tabela",
               .click = btn_1Click},
              {.kind = Button, .name = "BitBtn1", .bounds = {395, 508, 380, 30}, .text = "Sair"},
              {.kind = Label,
               .bounds = {98, 541, 598, 16},
               .text = "O preenchimento da relação de excipientes acima é feito em \"Cadastros / "
                       "Componentes / Excipientes\".",
               .alignment = Qt::AlignCenter}}},
        {.panel = "PainelExcipC",
         .title = "Excipiente Padrão",
         .controls = {{.kind = Label,
                       .bounds = {8, 50, 475, 18},
                       .text = "Selecionar qual será o excipiente corrente utilizado nas f´órmulas"},
                      {.kind = DropDown,
                       .name = "DBCExcipCor",
                       .bounds = {10, 72, 473, 24},
                       .looks = {.pixels = 16},
                       .field = "EXCIPIENTECORR"},
                      {.kind = Button, .name = "BitBtn2", .bounds = {10, 114, 473, 30}, .text = "Salvar"}}},
    };
}

// The set is closed for the rebuild and reopened afterwards, so the grid reads the rebuilt rows.
// If the rebuild throws, the set is reopened before the exception goes on, and the grid shows the
// rows as they were.
void btn_1Click(TableEditors& editors) {
    if (!confirmaAviso(reloadQuestion)) return;
    TableSet& excipients = *DM->Excipientes;
    excipients.Close();
    {
        // One transaction: a failure part way leaves EXCIPIEN as it was, shown again.
        const BusyWindow busy(editors.window());
        try {
            // The callback lets queued events such as repaints run during the rebuild. Input
            // cannot act on them because the window is disabled.
            reloadExcipientTable(DM->SQLConnection1.connection(), [] { QApplication::processEvents(); });
        } catch (...) {
            // This reopen runs inside the busy scope, and the window is enabled only as the
            // rethrow unwinds out of it.
            excipients.Open();
            throw;
        }
    }
    excipients.Open();
}

// Copies EXCIPIENTE of every row, in the set's order, into the drop-down, so an empty table gives
// an empty list. The set is closed again right after. The panel is shown before editing starts.
void BotExcipcorrClick(TableEditors& editors, const EditorInstance& editor) {
    TableSet& excipients = *DM->Excipientes;
    excipients.Open();
    QStringList names;
    for (excipients.First(); !excipients.Eof(); excipients.Next())
        names << excipients.FieldByName("EXCIPIENTE").AsString();
    excipients.Close();
    editors.control<DBComboBox>("DBCExcipCor")->setItems(names);
    editors.showPanel(editor);
    editors.startEditing(editor);
}

void BitBtn2Click(TableEditors& editors) {
    auto* name = editors.control<DBComboBox>("DBCExcipCor");
    TSQLQuery& query = DM->SQLQuery1;
    // SQLQuery1 is shared through the data module, so it is closed before its statement is
    // replaced. Passing the name as a parameter keeps a quote inside it as plain data.
    query.Close();
    query.SQL = "Select CODIGO from EXCIPIEN where EXCIPIENTE = ?";
    query.Params = {Value(name->currentText())};
    query.Open();
    const QString code = query.FieldByName("CODIGO").AsString();
    // The code is copied out before the query closes, so nothing later depends on the shared
    // query.
    query.Close();

    TableSet& set = *DM->ExcipCor;
    // Edit is called only when the set is neither editing nor inserting, so a row already being
    // inserted is posted as new.
    if (set.State() != TableSetState::Edit && set.State() != TableSetState::Insert) set.Edit();
    set.FieldByName("CODIGO").setAsString(code);
    // The combo writes its own field before Post, so a single Post stores both the code and the
    // name.
    name->store();
    set.Post();
    set.Close();
    DM->Excipientes->Close();
    editors.window().HabilitaMenu();
    editors.panel("PainelExcipC")->hide();
}
