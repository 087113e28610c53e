// The editors of the special situations, the controlled lists and the posology table:
// their rows of the editor table and their screens.
#include "substance_editors.h"

#include "component_search.h"
#include "editors/dosage/pattern/editor_screens.h"
#include "editors/dosage/pattern/table_editors.h"
#include "posology_rules.h"

#include <QFrame>

namespace {

// The standard open without a control to take the keyboard: it goes to the panel, so
// that Enter presses none of the editor's buttons.
void openWithoutFocus(TableEditors& editors, const EditorInstance& editor) {
    // The panel takes the focus after the standard open, so whatever that open does with focus has
    // happened first and the panel's focus is the one that stays.
    editors.standardOpen(editor);
    editors.panel(editor.panel)->setFocus();
}

} // namespace

// The special situations row opens in the standard way with the focus in DBGrid6 and saves through
// the custom BitBtn6Click. The lists and posology rows have no focus control, so they use
// openWithoutFocus and leave through SaveAndClose. Posology is the only one placed in a Menu
// container.
std::vector<EditorInstance> substanceEditors() {
    using enum ExitStep;
    return {
        {.menuButton = "BotSitEsp",
         .panel = "PainelSituacoesEspeciais",
         .container = Container::Window,
         .bounds = {20, 40, 589, 400},
         .fills = true,
         .lockTarget = 0,
         .tableSet = "CondEsp",
         .focusControl = "DBGrid6",
         .exits = {{.button = "BitBtn6", .steps = {Custom}, .custom = BitBtn6Click}}},
        {.menuButton = "BotListas",
         .panel = "PainelListas",
         .container = Container::Window,
         .bounds = {7, 8, 768, 492},
         .fills = false,
         .lockTarget = 0,
         .tableSet = "Listas",
         .focusControl = nullptr,
         .exits = {{.button = "BitBtn5", .steps = {SaveAndClose}}},
         .open = openWithoutFocus},
        {.menuButton = "BotTabPoso",
         .panel = "PainelTabPoso",
         .container = Container::Menu,
         .bounds = {20, 50, 589, 337},
         .fills = true,
         .lockTarget = 0,
         .tableSet = "TabPoso",
         .focusControl = nullptr,
         .exits = {{.button = "BitBtn8", .steps = {SaveAndClose}}},
         .open = openWithoutFocus},
    };
}

namespace {

using enum ControlKind;

// The colour of the hint under the special situations grid.
const QColor grey(128, 128, 128);

// Plain looks unless told otherwise. A parent name places the label inside that child panel, as
// with the hint of PainelPesqComp.
ControlDescription label(const char* text, QRect bounds, TextLooks looks = {}, const char* parent = nullptr) {
    return {.kind = Label, .bounds = bounds, .parent = parent, .text = text, .looks = looks};
}

// The markers of a substance: " ", "Sim" or "Não", stored as their first character.
GridColumn marker(const char* field, const char* title, int width) {
    // Every marker column shares this three-entry pick list, so a new marker needs only its field,
    // title and width.
    return {.field = field, .title = title, .width = width, .pickList = {" ", "Sim", "Não"}};
}

// The main grid has a navigator above it and an observations memo of up to 240 characters below.
// PainelPesqComp is a child panel holding a read-only, row-select grid over its own set,
// CompNomes. Inside that panel AceitaComp is the default button, so Enter there presses it, and
// AbandonaPesqComp is the Esc button.
EditorScreen specialSituations() {
    return {
        .panel = "PainelSituacoesEspeciais",
        .title = "Situações Especiais - Substâncias",
        .controls = {{.kind = Navigator,
                      .name = "DBNavigator1",
                      .bounds = {22, 31, 738, 50},
                      .navigator = {NavigatorButton::First, NavigatorButton::Prior, NavigatorButton::Next,
                                    NavigatorButton::Last, NavigatorButton::Insert, NavigatorButton::Delete,
                                    NavigatorButton::Edit, NavigatorButton::Post, NavigatorButton::Cancel}},
                     {.kind = Grid,
                      .name = "DBGrid6",
                      .bounds = {22, 89, 739, 273},
                      .columns = {{"SUBSTANCIA", "Componente", 423},
                                  marker("EM_FALTA", "Em Falta?", 132),
                                  marker("PROIBIDA", "Substância Proibida?", 138)},
                      .keyPress = DBGrid6KeyPress},
                     label("Tecle [ENTER] após digitar o nome do componente.", {481, 363, 280, 13},
                           {.pixels = 10, .bold = true, .color = grey}),
                     label("Observações", {23, 370, 120, 16}),
                     {.kind = MemoBox,
                      .name = "DBMemo1",
                      .bounds = {23, 388, 735, 105},
                      .field = "OBSERVACAO",
                      .maxLength = 240},
                     button("BitBtn6", "Salvar - Fechar", {16, 502, 753, 30}),
                     {.kind = ChildPanel,
                      .name = "PainelPesqComp",
                      .bounds = {71, 40, 400, 317},
                      .text = "Opções mais próximas"},
                     {.kind = Grid,
                      .name = "GradeCompNomes",
                      .bounds = {12, 35, 377, 233},
                      .parent = "PainelPesqComp",
                      .tableSet = "CompNomes",
                      .columns = {{"COMPONENTE", " Componente", 346}},
                      .grid = {.rowSelect = true, .readOnly = true},
                      .keyPress = GradeCompNomesKeyPress,
                      .enter = GradeCompNomesEnter},
                     label("Tecle  ENTER  para confirmar ou   ESC   para cancelar", {15, 280, 370, 20}, {},
                           "PainelPesqComp"),
                     {.kind = Button,
                      .name = "AceitaComp",
                      .bounds = {54, 279, 51, 22},
                      .parent = "PainelPesqComp",
                      .text = "Enter",
                      .click = AceitaCompClick,
                      .defaultButton = true},
                     button("AbandonaPesqComp", "Esc", {229, 279, 36, 21}, AbandonaPesqCompClick,
                            "PainelPesqComp")},
    };
}

// A narrow grid of list names sits beside a memo of up to 250 characters over the REGULAMENTACAO
// field of the selected list.
EditorScreen controlledLists() {
    return {.panel = "PainelListas",
            .title = "Lista de Controlados",
            .controls = {{.kind = Grid,
                          .name = "DBGrid2",
                          .bounds = {10, 40, 95, 405},
                          .columns = {{"LISTA", "Lista", 63}}},
                         {.kind = MemoBox,
                          .name = "DBMListas",
                          .bounds = {119, 40, 633, 405},
                          .field = "REGULAMENTACAO",
                          .maxLength = 250},
                         button("BitBtn5", "Salvar", {9, 451, 744, 30})}};
}

// The posology memo is laid out at the 24-pixel height that DBEditPosologiaExit restores, so
// leaving it returns it to its built size. The grid below has no titles and cannot be edited, so
// rows change only through the two boxes and the navigator. DBEdit1 upper-cases the code typed
// into it.
EditorScreen posology() {
    return {
        .panel = "PainelTabPoso",
        .title = "Tabela de Posologia",
        .controls = {{.kind = Frame, .bounds = {10, 41, 759, 456}},
                     label("Código", {25, 93, 60, 16}),
                     label("Posologia", {111, 93, 80, 16}),
                     // Built in the tab order of the screen.
                     button("BitBtn8", "Salvar - Fechar", {9, 503, 760, 30}),
                     {.kind = FieldBox,
                      .name = "DBEdit1",
                      .bounds = {23, 114, 81, 24},
                      .field = "CODIGO",
                      .keyPress = DBEdit1KeyPress,
                      .upperCase = true},
                     {.kind = MemoBox,
                      .name = "DBEditPosologia",
                      .bounds = {112, 114, 641, 24},
                      .field = "POSOLOGIA",
                      .maxLength = 255,
                      .keyPress = DBEditPosologiaKeyPress,
                      .enter = DBEditPosologiaEnter,
                      .exit = DBEditPosologiaExit,
                      .color = Qt::white},
                     {.kind = Navigator,
                      .name = "DBNavigator2",
                      .bounds = {23, 50, 728, 25},
                      .navigator = {NavigatorButton::Prior, NavigatorButton::Next, NavigatorButton::Insert,
                                    NavigatorButton::Delete, NavigatorButton::Edit, NavigatorButton::Post,
                                    NavigatorButton::Cancel}},
                     {.kind = Grid,
                      .name = "dbgrd1",
                      .bounds = {22, 144, 731, 345},
                      .columns = {{"CODIGO", "", 60}, {"POSOLOGIA", "", 640}},
                      .grid = {.titles = false, .rowSelect = true, .readOnly = true}}}};
}

} // namespace

// Each screen's panel must match a row of substanceEditors; the order is the same as the rows.
std::vector<EditorScreen> substanceScreens() {
    return {specialSituations(), controlledLists(), posology()};
}
