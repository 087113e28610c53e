/*
 * Makes Enter move on from the code box and from the posology box through enterMovesOn. The
 * posology box grows to 74 pixels tall with the tooltip base colour while it has the focus, and
 * shrinks back to 24 with the plain base colour when the focus leaves.
 */
#include "posology_rules.h"

#include "app/looks.h"
#include "editors/dosage/pattern/key_steps.h"
#include "editors/dosage/pattern/table_editors.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

// Only the height changes; the width stays as laid out. The colour is read from the application
// palette on each call.
void sizePosology(TableEditors& editors, int height, QPalette::ColorRole colour) {
    auto* box = editors.control<QPlainTextEdit>("DBEditPosologia");
    box->resize(box->width(), height);
    // At 74 pixels tall the box starting at y 114 reaches y 188, past the grid that begins at y
    // 144, so it must be raised to be seen.
    box->raise(); // over the grid below while it is tall
    setPaletteColor(box, QPalette::Base, QApplication::palette().color(colour));
}

} // namespace

bool DBEdit1KeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

bool DBEditPosologiaKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

void DBEditPosologiaEnter(TableEditors& editors) {
    sizePosology(editors, 74, QPalette::ToolTipBase);
}

void DBEditPosologiaExit(TableEditors& editors) {
    sizePosology(editors, 24, QPalette::Base);
}
