#pragma once

#include <vector>

class QKeyEvent;
class QWidget;
class TableEditors;
struct EditorInstance;
struct EditorScreen;

// The rows and screens of the two conversion editors, joined in the editor registry.
std::vector<EditorInstance> conversionEditors();
std::vector<EditorScreen> conversionScreens();

// The two conversion editors share the button BotUIXGR; its caption, set from the
// conversion mode, picks the gram or the milligram editor.
void BotUIXGRClick(TableEditors& editors, const EditorInstance& editor);

// Rebuilds UIXGR from UIXGRAMA (gram mode); a failure is shown here.
void CarregaTabelaUIxGR();

// The include panel of the gram editor.
void BitBtn21Click(TableEditors& editors); // "Incluir"
void BitBtn22Click(TableEditors& editors); // "Salvar"
void BitBtn23Click(TableEditors& editors); // "Cancelar"
void EditComponenteExit(TableEditors& editors);
void EditUnidEnter(TableEditors& editors);
bool EditComponenteKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
bool EditUnidKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
bool EditQdeKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
bool DBGrid10KeyPress(TableEditors& editors, QWidget& list, QKeyEvent& key);
