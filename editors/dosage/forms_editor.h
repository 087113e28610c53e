#pragma once

struct EditorInstance;
class TableEditors;

// The pharmaceutical forms editor's own steps: its opening, which replaces the
// standard one, the resize rule, and the technical-sheet panel.
void BotFormaFarmaClick(TableEditors& editors, const EditorInstance& editor);
void PainelFormaFarmaResize(TableEditors& editors);
void BitBtn12Click(TableEditors& editors);
void BotFecharFTClick(TableEditors& editors);
