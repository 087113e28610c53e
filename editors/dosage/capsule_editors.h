#pragma once

#include <QChar>

class QKeyEvent;
class QWidget;
class TableEditors;

// The capsules editor's picture panel.
void Conferirosvolumesdascpsulas1Click(TableEditors& editors);
void BitBtn19Click(TableEditors& editors);

// The capsule range: a new row starts with the volumes of capsules 4 and 00, and
// Enter in a volume box moves on as Tab does.
void fillDefaultCapsuleRange(TableEditors& editors);
bool DBEditVolMinKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
bool DBEditVolMaxKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);

// The colours grid writes every letter typed into it in lower case.
void DBGrid5KeyPress(QChar& character);
