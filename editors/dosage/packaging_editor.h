#pragma once

class QKeyEvent;
class QWidget;
class TableEditors;

// Enter in the packaging grid: the description must name a component; one that
// doesn't opens the packaging components nearest to it.
bool DBGrid8KeyPress(TableEditors& editors, QWidget& grid, QKeyEvent& key);
