/*
 * Describes the dosage editors' screens as data and gathers the screens of every editor group into
 * one list. Each EditorScreen holds a panel name, a title, its controls and optionally a popup
 * menu and a resize handler. A control gives its kind, bounds, text, looks and bound field, plus
 * the handlers from the editor files that answer its clicks and keys. note, rangeLabel, volumeBox
 * and button fill in the fields that many controls share. editorScreens builds the joined list on
 * its first call and hands the same list to every later caller.
 */
#include "editor_screens.h"

#include "capsule_editors.h"
#include "editor_groups.h"
#include "editors/substances/component_search.h"
#include "forms_editor.h"
#include "packaging_editor.h"
#include "units_rules.h"

namespace {

// right is used only by the two range labels, so their text ends just left of the volume boxes at
// x 291.
const Qt::Alignment centred = Qt::AlignCenter;
const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
const QColor navy(0, 0, 128);

// The notes under a grid: bold, centred.
ControlDescription note(const char* text, QRect bounds, int pixels, QColor color = {}) {
    // Bold and centred. color stays a default QColor unless given: the capsule table's note passes
    // black, while the units, conversion and groups notes pass none.
    return {.kind = ControlKind::Label,
            .bounds = bounds,
            .text = text,
            .looks = {.pixels = pixels, .bold = true, .color = color},
            .alignment = centred};
}

// The labels of the capsule range: bold navy Arial.
ControlDescription rangeLabel(const char* text, QRect bounds, Qt::Alignment alignment = Qt::AlignLeft) {
    // Only the horizontal alignment comes from the caller; AlignVCenter is always added. With it,
    // a 16-pixel label at y 65 centres on 73, level with the 27-pixel volume box at y 60, whose
    // centre is 73.5.
    return {.kind = ControlKind::Label,
            .bounds = bounds,
            .text = text,
            .looks = {.pixels = 13, .bold = true, .color = navy},
            .alignment = alignment | Qt::AlignVCenter};
}

// The box gets no text because it shows the bound field of the current row. The key handler
// decides what Enter does in DBEditVolMin and DBEditVolMax.
ControlDescription volumeBox(const char* name, QRect bounds, const char* field, KeyHandler keyPress) {
    return {.kind = ControlKind::FieldBox,
            .name = name,
            .bounds = bounds,
            .looks = {.pixels = 16, .bold = true, .color = Qt::black},
            .field = field,
            .keyPress = keyPress};
}

} // namespace

// using enum lets the entries below name ControlKind values bare, as Grid or ChildPanel. The nine
// screens are paired with dosageEditors' rows by panel name. PopupMenu1 is the object name
// EditLock gives its menu; PainelTabCapsulas alone defines a menu of its own, PopupMenu3, while
// its grid keeps PopupMenu1. Controls that name a .parent belong to the child panel of that name,
// which is listed before them.
std::vector<EditorScreen> dosageScreens() {
    using enum ControlKind;
    // Enter steps pair a field with the data column Enter moves to, counted from 0 at the left of
    // the shown columns. DBGrid13 cycles UNIDORIG to 1, UNIDDEST to 2 and DIVISOR back to 0.
    // DBGrid15 lists no columns, so it shows all of its source's columns and sends GRUPO to 1 and
    // DESCRICAO to 0. DBGrid8 has no step for DESCRICAO, so there followEnterSteps finds no match
    // and the cell stays unless DBGrid8KeyPress takes Enter first. GradeOpComponentes alone reads
    // its own table set, CompNomes.
    return {
        {.panel = "PainelFormaFarma",
         .title = "Formas Farmacêuticas",
         .controls = {{.kind = Grid,
                       .name = "DBGrid18",
                       .bounds = {34, 33, 704, 481},
                       .columns = {{"FORMAFARMA", "Forma Farmacêutica", 200},
                                   {.field = "CST",
                                    .title = "Tipo de Fórmula",
                                    .width = 97,
                                    .pickList = {"Alo", "Hom", "Flo", "Fit", "Todas", "Al/Ho", "Al/Fl",
                                                 "Al/Fi", "Ho/Fl", "Ho/Fi", "Fl/Fi"}},
                                   {"VALIDADE", "Validade", 92},
                                   {"CODTRIBUTACAO", "Prior.", 40},
                                   {"USOPADRAO", "Uso", 101},
                                   {"CUSTOFIXO", "Custo Fixo", 66},
                                   {"PRECOMINIMO", "Preço Mín.", 70}},
                       .grid = {.fontPixels = 13, .titlePixels = 12}},
                      button("BitBtn12", "Ficha Técnica", {16, 514, 382, 32}, BitBtn12Click),
                      button("BitBtn15", "Salvar e Sair", {403, 515, 382, 32}),
                      {.kind = ChildPanel,
                       .name = "PainelFichaTecnica",
                       .bounds = {6, 39, 574, 241},
                       .text = "Ficha Técnica"},
                      {.kind = Button,
                       .name = "BotFecharFT",
                       .bounds = {501, 35, 65, 28},
                       .parent = "PainelFichaTecnica",
                       .text = "OK",
                       .click = BotFecharFTClick},
                      {.kind = MemoBox,
                       .name = "DBFichaTec",
                       .bounds = {10, 72, 554, 162},
                       .parent = "PainelFichaTecnica",
                       .looks = {.pixels = 13, .bold = true},
                       .field = "FICHATECNICA",
                       .maxLength = 250}},
         .popupMenu = "PopupMenu1",
         .resize = PainelFormaFarmaResize},
        {.panel = "PainelTabCapsulas",
         .title = "Tabela de Cápsulas",
         .controls = {{.kind = Grid,
                       .name = "DBGrid19",
                       .bounds = {118, 37, 513, 445},
                       .popupMenu = "PopupMenu1",
                       .columns = {{"CAPSULA", "Descrição da Cápsula", 356}, {"VOLUME", "Volume", 122}},
                       .enterSteps = {{"CAPSULA", 1}, {"VOLUME", 2}}},
                      note("O conteúdo desta tabela não precisa ser alterado", {244, 518, 313, 16}, 13,
                           Qt::black),
                      button("BitBtn38", "Salvar", {63, 487, 634, 30}),
                      {.kind = ChildPanel,
                       .name = "PainelVolumesDasCapsulas",
                       .bounds = {66, 241, 614, 238},
                       .background = Qt::white,
                       .border = false},
                      {.kind = Picture,
                       .name = "Image1",
                       .bounds = {2, 4, 528, 229},
                       .parent = "PainelVolumesDasCapsulas",
                       .text = ":/pictures/capsulas.jpg"},
                      {.kind = Button,
                       .name = "BitBtn19",
                       .bounds = {503, 19, 89, 54},
                       .parent = "PainelVolumesDasCapsulas",
                       .text = "Fechar",
                       .looks = {.pixels = 16, .bold = true, .color = Qt::red},
                       .click = BitBtn19Click}},
         .popupMenu = "PopupMenu3",
         .menus = {{"PopupMenu3",
                    {{"Conferirosvolumesdascpsulas1", "Conferir os volumes das cápsulas",
                      Conferirosvolumesdascpsulas1Click}}}}},
        {.panel = "PainelFaixaCap",
         .title = "Faixa de Cápsulas",
         .controls = {{.kind = Frame, .bounds = {10, 41, 568, 112}},
                      rangeLabel("Volume mínimo:", {177, 65, 104, 16}, right),
                      volumeBox("DBEditVolMin", {291, 60, 83, 27}, "VOLUME_MIN", DBEditVolMinKeyPress),
                      rangeLabel("ml", {378, 65, 24, 16}),
                      rangeLabel("Volume máximo:", {177, 112, 108, 16}, right),
                      volumeBox("DBEditVolMax", {291, 107, 83, 27}, "VOLUME_MAX", DBEditVolMaxKeyPress),
                      rangeLabel("ml", {378, 112, 24, 16}),
                      button("BitBtn4", "Salvar", {9, 162, 568, 30})}},
        {.panel = "PainelCorCapsula",
         .title = "Tabela de Cores das Cápsulas",
         .controls = {{.kind = Grid,
                       .name = "DBGrid5",
                       .bounds = {167, 56, 447, 425},
                       .columns = {{"COR", "Cor", 315}, {"PRIORIDADE", "Prioridade", 97}},
                       .typedCharacter = DBGrid5KeyPress},
                      button("BitBtn9", "Salvar - Fechar", {154, 495, 447, 30})}},
        {.panel = "PainelTabEmbalagem",
         .title = "Tabela de Embalagem para Cápsulas",
         .controls = {{.kind = Grid,
                       .name = "DBGrid8",
                       .bounds = {11, 37, 747, 460},
                       .columns = {{"CODIGO", "Cód.", 81},
                                   {"DESCRICAO", "Descrição", 424},
                                   {"TAMANHOCAPS", "Tam. da Cápsula", 133},
                                   {"QDECAPS", "Qde. Caps. ", 75}},
                       .enterSteps = {{"CODIGO", 1}, {"TAMANHOCAPS", 3}, {"QDECAPS", 0}},
                       .keyPress = DBGrid8KeyPress},
                      {.kind = Button,
                       .name = "btn1",
                       .bounds = {11, 504, 373, 37},
                       .text = "Cancelar",
                       .looks = {.pixels = 13, .bold = true, .color = Qt::red}},
                      button("BitBtn13", "Salvar", {385, 504, 373, 37}),
                      // Shown by the description look-up over the editor, at 12, 38 in the window.
                      {.kind = ChildPanel,
                       .name = "PainelOpcoesDeComponentes",
                       .bounds = {4, 34, 682, 506},
                       .text = "Componentes mais próximos"},
                      {.kind = Label, // under the list, which hides them
                       .bounds = {93, 433, 80, 16},
                       .parent = "PainelOpcoesDeComponentes",
                       .text = "Confirma"},
                      {.kind = Label,
                       .bounds = {268, 434, 80, 16},
                       .parent = "PainelOpcoesDeComponentes",
                       .text = "Cancela"},
                      {.kind = Grid,
                       .name = "GradeOpComponentes",
                       .bounds = {8, 34, 665, 431},
                       .parent = "PainelOpcoesDeComponentes",
                       .tableSet = "CompNomes",
                       .columns = {{"COMPONENTE", "COMPONENTE", 630}},
                       .grid = {.rowSelect = true, .readOnly = true},
                       .keyPress = GradeOpComponentesKeyPress},
                      {.kind = Button,
                       .name = "BitBtn17",
                       .bounds = {9, 470, 359, 30},
                       .parent = "PainelOpcoesDeComponentes",
                       .text = "Esc - Cancela",
                       .click = BitBtn17Click},
                      {.kind = Button,
                       .name = "BitBtn16",
                       .bounds = {370, 470, 359, 30},
                       .parent = "PainelOpcoesDeComponentes",
                       .text = "Enter Confirma",
                       .click = BitBtn16Click,
                       .defaultButton = true}}},
        {.panel = "PainelUnidades",
         .title = "Tabela de Unidades",
         .controls = {{.kind = Grid,
                       .name = "DBGrid17",
                       .bounds = {309, 73, 174, 400},
                       .columns = {{"UNIDADE", "Unidades", 141, centred}},
                       .keyPress = DBGrid17KeyPress},
                      note("Obs: os dados desta tabela não precisam ser alterados", {137, 520, 526, 19}, 13),
                      button("BitBtn18", "Sair", {309, 481, 175, 25})},
         .popupMenu = "PopupMenu1"},
        {.panel = "PainelConvUnid",
         .title = "Conversão de Unidades",
         .controls = {{.kind = Grid,
                       .name = "DBGrid13",
                       .bounds = {120, 47, 532, 426},
                       .columns = {{"UNIDORIG", "Unidade de Origem", 193},
                                   {"UNIDDEST", "Unidade de Destino", 167},
                                   {"DIVISOR", "Divisor", 136}},
                       .enterSteps = {{"UNIDORIG", 1}, {"UNIDDEST", 2}, {"DIVISOR", 0}},
                       .colExit = DBGrid13ColExit},
                      note("Os dados desta tabela não precisam ser alterados", {237, 517, 316, 16}, 13),
                      button("BitBtn32", "Salvar - Sair", {107, 482, 557, 30})},
         .popupMenu = "PopupMenu1"},
        {.panel = "PainelGrupos",
         .title = "Tabela  de  Grupos",
         .controls = {{.kind = Grid,
                       .name = "DBGrid15",
                       .bounds = {188, 62, 405, 296},
                       .enterSteps = {{"GRUPO", 1}, {"DESCRICAO", 0}}},
                      note("Esta tabela é apresentada aqui apenas para consulta. Seu conteúdo e fixo e não "
                           "precisa ser alterado.",
                           {120, 522, 552, 14}, 11),
                      button("BitBtn36", "Sair", {188, 470, 405, 36})},
         .popupMenu = "PopupMenu1"},
        {.panel = "PainelUso",
         .title = "Tabela de Uso",
         .controls = {{.kind = Grid,
                       .name = "DBGrid16",
                       .bounds = {316, 54, 152, 420},
                       .columns = {{"USO", " Uso", 120}}},
                      button("BitBtn24", "Sair", {281, 495, 230, 31})}},
    };
}

// Builds a plain button with its caption in text, an optional parent panel and a click handler.
// The calls above that pass no handler, such as BitBtn15 and BitBtn38, rely on the defaults of its
// declaration in editor_screens.h.
ControlDescription button(const char* name, const char* caption, QRect bounds, ControlHandler click,
                          const char* parent) {
    return {.kind = ControlKind::Button,
            .name = name,
            .bounds = bounds,
            .parent = parent,
            .text = caption,
            .click = click};
}

// Returns a reference to a function-local static, so every call gets the same vector. The language
// runs the initialising lambda once, even when first calls come from several threads.
const std::vector<EditorScreen>& editorScreens() {
    // Built once: the built controls hold on to their descriptions.
    static const std::vector<EditorScreen> screens = [] {
        std::vector<EditorScreen> all;
        // Groups are appended in the order listed: dosage first, then conversion, excipient and
        // substance. Each screen is moved out of the temporary vector that group() returns, which
        // is dropped after its loop.
        for (auto group : {dosageScreens, conversionScreens, excipientScreens, substanceScreens})
            for (EditorScreen& screen : group())
                all.push_back(std::move(screen));
        // Returning the local lets the static take the screens without copying them.
        return all;
    }();
    return screens;
}
