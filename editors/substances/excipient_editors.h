#pragma once

#include <vector>

class TableEditors;
struct EditorInstance;
struct EditorScreen;

// The rows and screens of the two excipient editors, joined in the editor registry.
std::vector<EditorInstance> excipientEditors();
std::vector<EditorScreen> excipientScreens();

// The excipient priorities: "Recarregar Tabela" rebuilds EXCIPIEN from the excipient
// components after asking.
void btn_1Click(TableEditors& editors);

// The default excipient: its list holds the excipients of EXCIPIEN; "Salvar" stores
// the chosen name with its code.
void BotExcipcorrClick(TableEditors& editors, const EditorInstance& editor);
void BitBtn2Click(TableEditors& editors);
