/*
 * Lists the main window's table editors as data and offers lookup over them. dosageEditors
 * describes nine editors field by field. editorInstances joins that list with three other groups
 * into one list, built on the first call. editorWithPanel finds an entry by its panel name.
 * Entries are read through const references and pointers that must stay valid, so the list is
 * never rebuilt after that first call.
 */
#include "editor_table.h"

#include "capsule_editors.h"
#include "editor_groups.h"
#include "forms_editor.h"

#include <QString>

// Each exit's steps are listed in the order the button takes them. So the capsules editor relocks
// before saving, while the conversion, unit and group editors store first and relock after. A
// lockTarget of 0 leaves the grid unlocked, and the forms editor's open replaces the standard
// opening.
std::vector<EditorInstance> dosageEditors() {
    using enum ExitStep;
    return {
        {.menuButton = "BotFormaFarma",
         .panel = "PainelFormaFarma",
         .container = Container::Menu,
         .bounds = {7, 42, 694, 292},
         .fills = true,
         .lockTarget = 1,
         .tableSet = "FormaFar",
         .focusControl = "DBGrid18",
         .exits = {{.button = "BitBtn15", .steps = {SaveAndClose, Relock}}},
         .open = BotFormaFarmaClick},
        {.menuButton = "BotCapsulas",
         .panel = "PainelTabCapsulas",
         .container = Container::Menu,
         .bounds = {20, 107, 589, 241},
         .fills = true,
         .lockTarget = 5,
         .tableSet = "Capsulas",
         .focusControl = "DBGrid19",
         .exits = {{.button = "BitBtn38", .steps = {Relock, SaveAndClose}}}},
        {.menuButton = "BotFaixaCap",
         .panel = "PainelFaixaCap",
         .container = Container::Window,
         .bounds = {95, 90, 589, 207},
         .fills = false,
         .lockTarget = 0,
         .tableSet = "FaixaCap",
         .focusControl = "DBEditVolMin",
         .exits = {{.button = "BitBtn4", .steps = {SaveAndClose}}},
         .fillNewRow = fillDefaultCapsuleRange},
        {.menuButton = "BotCorCap",
         .panel = "PainelCorCapsula",
         .container = Container::Menu,
         .bounds = {20, 107, 589, 211},
         .fills = true,
         .lockTarget = 0,
         .tableSet = "CorCap",
         .focusControl = "DBGrid5",
         .exits = {{.button = "BitBtn9", .steps = {SaveAndClose}}}},
        {.menuButton = "bitbtn14",
         .panel = "PainelTabEmbalagem",
         .container = Container::Menu,
         .bounds = {8, 4, 767, 550},
         .fills = false,
         .lockTarget = 0,
         .tableSet = "TabEmb",
         .focusControl = "DBGrid8",
         .exits = {{.button = "BitBtn13", .steps = {SaveAndClose}},
                   {.button = "btn1", .steps = {CancelAndClose}}}},
        {.menuButton = "BotConvUnid",
         .panel = "PainelConvUnid",
         .container = Container::Menu,
         .bounds = {6, 5, 589, 541},
         .fills = true,
         .lockTarget = 2,
         .tableSet = "ConvUnid",
         .focusControl = "DBGrid13",
         .exits = {{.button = "BitBtn32", .steps = {StoreAndClose, Relock}}}},
        {.menuButton = "BotUnidades",
         .panel = "PainelUnidades",
         .container = Container::Menu,
         .bounds = {20, 107, 589, 241},
         .fills = true,
         .lockTarget = 3,
         .tableSet = "Unidades",
         .focusControl = "DBGrid17",
         .exits = {{.button = "BitBtn18", .steps = {StoreAndClose, Relock}}}},
        {.menuButton = "BotGrupo",
         .panel = "PainelGrupos",
         .container = Container::Menu,
         .bounds = {20, 107, 589, 241},
         .fills = true,
         .lockTarget = 4,
         .tableSet = "Grupos",
         .focusControl = "DBGrid15",
         .exits = {{.button = "BitBtn36", .steps = {StoreAndClose, Relock}}}},
        {.menuButton = "BotUso",
         .panel = "PainelUso",
         .container = Container::Menu,
         .bounds = {20, 107, 580, 211},
         .fills = true,
         .lockTarget = 0,
         .tableSet = "USO",
         .focusControl = "DBGrid16",
         .exits = {{.button = "BitBtn24", .steps = {SaveAndClose}}}},
    };
}

const std::vector<EditorInstance>& editorInstances() {
    // Built once: the panels' handlers hold on to their rows.
    static const std::vector<EditorInstance> editors = [] {
        std::vector<EditorInstance> all;
        // Groups are joined in this order, so if two groups share a panel name, the earlier
        // group's entry is the one editorWithPanel returns.
        for (auto group : {dosageEditors, conversionEditors, excipientEditors, substanceEditors})
            for (EditorInstance& editor : group())
                all.push_back(std::move(editor));
        return all;
    }();
    // A static const local is initialised once, even when first reached from several threads, and
    // its elements never move, so handed-out pointers stay valid until exit.
    return editors;
}

const EditorInstance* editorWithPanel(const char* panel) {
    // A linear search that compares each panel as UTF-8 text; for example, "PainelUso" yields the
    // last dosage entry, whose lockTarget is 0.
    for (const EditorInstance& editor : editorInstances())
        if (QString(editor.panel) == panel) return &editor;
    // An unknown panel gives nullptr, which callers must check.
    return nullptr;
}
