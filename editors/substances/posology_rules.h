#pragma once

class QKeyEvent;
class QWidget;
class TableEditors;

// The posology editor: Enter moves on from the code box and from the posology box,
// which grows while it is being typed in.
bool DBEdit1KeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
bool DBEditPosologiaKeyPress(TableEditors& editors, QWidget& box, QKeyEvent& key);
void DBEditPosologiaEnter(TableEditors& editors);
void DBEditPosologiaExit(TableEditors& editors);
