/*
 * Describes the gram and milligram conversion editors, which share the menu button BotUIXGR and
 * the lock panel PainelSenha2. BotUIXGRClick picks one of them by the button's caption and opens
 * its set. The gram editor has an include panel laid over its grid. In that panel, the component
 * box is checked against COMPONEN on exit, or the raw-material name list DBGrid9 is offered.
 * "Salvar" appends and posts the new row, and "Cancelar" drops a row that a failed "Salvar" left
 * in insertion. Saving the gram editor runs CarregaTabelaUIxGR, which rebuilds UIxGR and closes
 * both conversion sets.
 */
#include "conversion_editors.h"

#include "app/main_window.h"
#include "base/ascii_case.h"
#include "base/message_box.h"
#include "component_search.h"
#include "data/data_module.h"
#include "data/table_rebuilds.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/edit_box.h"
#include "editors/dosage/pattern/editor_screens.h"
#include "editors/dosage/pattern/key_steps.h"
#include "editors/dosage/pattern/table_editors.h"

#include <QPushButton>
#include <QToolTip>

namespace {

// Compared with BotUIXGR's caption; any other caption opens the milligram editor.
const char* const gramCaption = "Conversão para g";
// Shown when the chosen editor's set fails to open.
const char* const missingUnitColumn =
    "Favor solicitar ao suporte técnico da Quelvora Sistemas a inclusão o campo UNID VARCHAR(10) nas tabelas "
    "UIxGR e UIxGRAMA antes de continuar.";
// Set on the include panel while a row of its "Salvar" is in insertion.
const char* const rowBegun = "rowBegun";

// The gram editor's Custom exit step, run after PostAndClose, so the rebuild reads the posted
// rows.
void rebuildAfterSave(TableEditors&) {
    CarregaTabelaUIxGR();
}

// A 13-pixel bold caption placed on the include panel.
ControlDescription includeLabel(const char* text, QRect bounds) {
    return {.kind = ControlKind::Label,
            .bounds = bounds,
            .parent = "PainelIncluir",
            .text = text,
            .looks = {.pixels = 13, .bold = true}};
}

// A 16-pixel edit box on the include panel with only a key handler; boxes that need exit or enter
// handlers are written out in full.
ControlDescription includeBox(const char* name, QRect bounds, KeyHandler keyPress) {
    return {.kind = ControlKind::EditBox,
            .name = name,
            .bounds = bounds,
            .parent = "PainelIncluir",
            .looks = {.pixels = 16},
            .keyPress = keyPress};
}

EditBox* box(TableEditors& editors, const char* name) {
    return editors.control<EditBox>(name);
}

// The gram editor's "Salvar" and "Incluir" are disabled while the include panel is shown. Include
// "Salvar" (on success) and "Cancelar" enable them again.
void enableGramButtons(TableEditors& editors, bool enabled) {
    for (const char* name : {"BitBtn20", "BitBtn21"})
        editors.control<QPushButton>(name)->setEnabled(enabled);
}

// Hides the name list of the include panel and lets the list's set go.
void closeNameList(TableEditors& editors) {
    DM->CompNomes->Close();
    editors.grid("DBGrid9")->hide();
}

} // namespace

// Both rows share the menu button, bounds, lock panel and lock target 2, and both name
// BotUIXGRClick as their open handler, which decides between them itself.
std::vector<EditorInstance> conversionEditors() {
    using enum ExitStep;
    return {{.menuButton = "BotUIXGR",
             .panel = "PainelUIporGRAMA",
             .container = Container::Window,
             .bounds = {20, 90, 589, 239},
             .fills = true,
             .lockTarget = 2,
             .tableSet = "UIXGRAMA",
             .focusControl = "DBGrid4",
             .exits = {{.button = "BitBtn20",
                        .steps = {PostAndClose, Custom, LeaveOpen},
                        .custom = rebuildAfterSave}},
             .open = BotUIXGRClick,
             .lock = "PainelSenha2"},
            {.menuButton = "BotUIXGR",
             .panel = "PainelUIXGR",
             .container = Container::Window,
             .bounds = {20, 90, 589, 239},
             .fills = true,
             .lockTarget = 2,
             .tableSet = "UIxGR",
             .focusControl = "DBGrid3",
             .exits = {{.button = "BitBtn3", .steps = {SaveAndClose}}},
             .open = BotUIXGRClick,
             .lock = "PainelSenha2"}};
}

// The include panel and its title use the tooltip base colour, and the panel has DBGrid4's bounds
// so that it covers the grid.
std::vector<EditorScreen> conversionScreens() {
    using enum ControlKind;
    const QColor tooltip = QToolTip::palette().color(QPalette::ToolTipBase);
    return {
        {.panel = "PainelUIporGRAMA",
         .title = "Tabela de Conversão para g (UI, UFC, UTR, ...)",
         .controls = {{.kind = Grid,
                       .name = "DBGrid4",
                       .bounds = {51, 32, 682, 457},
                       .columns = {{"VITAMINA", " Insumo", 440},
                                   {"UNID", "Unidade", 60},
                                   {"QDEGRAMA", "Quantidade por g", 145}},
                       .enterSteps = {{"VITAMINA", 1}, {"UNID", 2}}},
                      button("BitBtn21", "Incluir", {22, 500, 144, 34}, BitBtn21Click),
                      button("BitBtn20", "Salvar", {168, 500, 601, 34}),
                      {.kind = ChildPanel,
                       .name = "PainelIncluir",
                       .bounds = {51, 32, 682, 457},
                       .background = tooltip},
                      {.kind = Label,
                       .bounds = {0, 0, 682, 30},
                       .parent = "PainelIncluir",
                       .text = "Incluindo novo registro",
                       .looks = {.pixels = 16, .bold = true},
                       .alignment = Qt::AlignCenter,
                       .background = tooltip},
                      includeLabel("Componente", {112, 104, 200, 16}),
                      includeLabel("Unidade", {112, 161, 200, 16}),
                      includeLabel("Quantidade por g", {112, 225, 200, 16}),
                      {.kind = EditBox,
                       .name = "EditComponente",
                       .bounds = {112, 122, 457, 24},
                       .parent = "PainelIncluir",
                       .looks = {.pixels = 16},
                       .keyPress = EditComponenteKeyPress,
                       .exit = EditComponenteExit},
                      {.kind = EditBox,
                       .name = "EditUnid",
                       .bounds = {112, 179, 73, 24},
                       .parent = "PainelIncluir",
                       .looks = {.pixels = 16},
                       .keyPress = EditUnidKeyPress,
                       .enter = EditUnidEnter,
                       .upperCase = true},
                      includeBox("EditQde", {112, 243, 209, 24}, EditQdeKeyPress),
                      button("BitBtn22", "Salvar", {351, 328, 209, 41}, BitBtn22Click, "PainelIncluir"),
                      button("BitBtn23", "Cancelar", {115, 328, 209, 41}, BitBtn23Click, "PainelIncluir"),
                      {.kind = Grid,
                       .name = "DBGrid9",
                       .bounds = {112, 120, 555, 321},
                       .parent = "PainelIncluir",
                       .tableSet = "CompNomes",
                       .hidden = true,
                       .columns = {{"COMPONENTE", "", 520}},
                       .grid = {.titles = false, .rowSelect = true, .readOnly = true},
                       .keyPress = DBGrid10KeyPress}},
         .popupMenu = "PopupMenu2"},
        {.panel = "PainelUIXGR",
         .title = "Tabela de Conversão para mg",
         .controls = {{.kind = Grid,
                       .name = "DBGrid3",
                       .bounds = {55, 40, 670, 457},
                       .columns = {{"VITAMINA", " Insumo", 430},
                                   {"UNID", "Unidade", 60},
                                   {"QDEGR", " Quantidade por mg", 144}},
                       .enterSteps = {{"VITAMINA", 1}, {"QDEGR", 0}}},
                      button("BitBtn3", "Salvar", {16, 504, 753, 30})},
         .popupMenu = "PopupMenu2"},
    };
}

// Which row's open handler called it does not matter: the row is chosen from the caption.
void BotUIXGRClick(TableEditors& editors, const EditorInstance&) {
    const bool gram = editors.window().BotUIXGR->text() == gramCaption;
    const EditorInstance& editor = editors.editor(gram ? "PainelUIporGRAMA" : "PainelUIXGR");
    QFrame* panel = editors.showPanel(editor);
    PasswordLock* lock = editors.lockWithPanel(editor.lock);
    // The lock is pointed at the row's lock target each time, since both editors share the one
    // lock panel.
    lock->setLockTarget(editor.lockTarget);
    // Painted as locked again; an unlocked grid stays editable.
    PasswordLock::paintInPanelColour(editors.grid(editor.focusControl));
    // If the set fails to open, startEditing is never reached, so the editor is not left editing
    // without its set.
    try {
        DM->tableSet(editor.tableSet)->Open();
    } catch (const std::exception&) {
        // Tables made before the unit column came fail here.
        mostraMensagem(missingUnitColumn);
        panel->hide();
        return;
    }
    editors.startEditing(editor);
}

// Rebuilds the per-milligram table through the shared connection. A failure only shows a message.
void CarregaTabelaUIxGR() {
    try {
        rebuildPerMilligramTable(DM->SQLConnection1.connection());
    } catch (const std::exception&) {
        mostraMensagem("Não foi possível carregar a tabela UIxGR.");
    }
    // SQLQuery1 and both conversion sets are closed whether or not the rebuild succeeded, so the
    // next open reads the tables afresh.
    DM->SQLQuery1.Close();
    DM->UIXGRAMA->Close();
    DM->UIxGR->Close();
}

void BitBtn21Click(TableEditors& editors) {
    auto* include = editors.control<QFrame>("PainelIncluir");
    // The panel takes DBGrid4's current geometry, so it covers the grid wherever the grid now
    // sits.
    include->setGeometry(editors.grid("DBGrid4")->geometry());
    include->show();
    include->raise();
    box(editors, "EditComponente")->setFocus();
    enableGramButtons(editors, false);
}

// The typed name is capitalised, cut to 70 characters and looked up case-insensitively. If no
// stored name matches, the raw-material name list is opened at the nearest name instead.
void EditComponenteExit(TableEditors& editors) {
    const QString name = CapitalizaNome(box(editors, "EditComponente")->text()).left(70);
    TSQLQuery& query = DM->SQLQuery1;
    query.Close();
    // Case aside, as the server upper-cases: the box then takes the name as stored.
    query.SQL = "select COMPONENTE, UNID from COMPONEN where upper(COMPONENTE) = ?";
    query.Params = {Value(upperCaseName(name))};
    query.Open();
    std::optional<QString> known; // an empty name passes, as no row reads as one
    if (name.isEmpty()) known = name;
    // The first match is kept until an exact spelling turns up, which ends the loop. For the name
    // "Retinol" with rows "RETINOL" then "Retinol", known becomes "RETINOL", then "Retinol", and
    // the loop stops.
    for (query.First(); !query.Eof() && known != name; query.Next())
        if (const QString stored = query.FieldByName("COMPONENTE").AsString(); !known || stored == name)
            known = stored;
    query.Close();
    // The box gets the stored spelling and focus moves on to the unit.
    if (known) {
        box(editors, "EditComponente")->setText(*known);
        box(editors, "EditUnid")->setFocus();
        return;
    }
    fillNameList(NameList::RawMaterials, name);
    DBGrid* list = editors.grid("DBGrid9");
    // The list's geometry is set again on every showing before it is raised over the boxes.
    list->setGeometry(112, 120, 555, 321);
    list->show();
    list->raise();
    list->setFocus();
}

bool EditComponenteKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

// Enter copies the list's current name into the component box, or an empty text if the list is
// empty. Escape returns focus to the box and leaves its text as it was. In both cases the list is
// closed.
bool DBGrid10KeyPress(TableEditors& editors, QWidget&, QKeyEvent& key) {
    if (isEnter(key)) {
        box(editors, "EditComponente")->setText(chosenName());
        closeNameList(editors);
        box(editors, "EditUnid")->setFocus();
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        box(editors, "EditComponente")->setFocus();
        closeNameList(editors);
        return true;
    }
    return false;
}

// A unit left empty becomes "UI" on entering the box.
void EditUnidEnter(TableEditors& editors) {
    EditBox* unit = box(editors, "EditUnid");
    if (unit->text().isEmpty()) unit->setText("UI");
}

// Its letters become upper case as they come in, typed or pasted.
bool EditUnidKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

bool EditQdeKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

// If Append or Post throws, the rest is skipped. rowBegun then stays true and the panel stays
// shown, which tells "Cancelar" that the pending row is this panel's.
void BitBtn22Click(TableEditors& editors) {
    TableSet& set = *DM->UIXGRAMA;
    const QString name = box(editors, "EditComponente")->text();
    auto* include = editors.control<QFrame>("PainelIncluir");
    // A refused post ends the step, the panel still shown.
    set.Append();
    include->setProperty(rowBegun, true);
    set.FieldByName("VITAMINA").setAsString(name);
    set.FieldByName("QDEGRAMA").setAsString(box(editors, "EditQde")->text());
    set.FieldByName("UNID").setAsString(box(editors, "EditUnid")->text());
    set.Post();
    include->setProperty(rowBegun, false);
    // Closing and reopening re-reads the set so the new row appears in order; FindNearest puts the
    // cursor on it.
    set.Close();
    set.Open();
    set.FindNearest({Value(name)});
    enableGramButtons(editors, true);
    include->hide();
}

void BitBtn23Click(TableEditors& editors) {
    // Nothing of the inclusion is kept: a row begun by a "Salvar" that failed goes
    // too, or the editor's own "Salvar" would store it.
    auto* include = editors.control<QFrame>("PainelIncluir");
    // The row is cancelled only if this panel began it and it is still in insertion. A set in
    // insertion for another reason, or a row already posted, is left alone.
    if (include->property(rowBegun).toBool() && DM->UIXGRAMA->State() == TableSetState::Insert)
        DM->UIXGRAMA->Cancel();
    include->setProperty(rowBegun, false);
    closeNameList(editors);
    enableGramButtons(editors, true);
    include->hide();
}
