#pragma once

class TableEditors;
struct EditorInstance;

// The excipient priorities: "Recarregar Tabela" rebuilds EXCIPIEN from the excipient
// components after asking.
void btn_1Click(TableEditors& editors);

// The default excipient: its list holds the excipients of EXCIPIEN; "Salvar" stores
// the chosen name with its code.
void BotExcipcorrClick(TableEditors& editors, const EditorInstance& editor);
void BitBtn2Click(TableEditors& editors);
