#include "editor_table.h"

const std::vector<EditorInstance>& editorInstances() {
    using enum ExitStep;
    static const std::vector<EditorInstance> editors = {
        {"BotConvUnid",
         "PainelConvUnid",
         Container::Menu,
         {6, 5, 589, 541},
         true,
         2,
         "ConvUnid",
         "DBGrid13",
         {{"BitBtn32", {Relock, LeaveOpen}}}},
        {"BotUnidades",
         "PainelUnidades",
         Container::Menu,
         {20, 107, 589, 241},
         true,
         3,
         "Unidades",
         "DBGrid17",
         {{"BitBtn18", {Relock, LeaveOpen}}}},
        {"BotGrupo",
         "PainelGrupos",
         Container::Menu,
         {20, 107, 589, 241},
         true,
         4,
         "Grupos",
         "DBGrid15",
         {{"BitBtn36", {Relock, LeaveOpen}}}},
        {"BotUso",
         "PainelUso",
         Container::Menu,
         {20, 107, 580, 211},
         true,
         0,
         "USO",
         "DBGrid16",
         {{"BitBtn24", {SaveAndClose}}}},
    };
    return editors;
}
