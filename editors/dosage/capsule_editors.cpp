/*
 * Handlers for the capsule editors: one pair shows and hides the capsule volume panel, one fills a
 * default capsule volume range into the FaixaCap set, the volume boxes pass Enter to enterMovesOn,
 * and a grid lowercases typed capital letters.
 */
#include "capsule_editors.h"

#include "data/data_module.h"
#include "editors/dosage/pattern/key_steps.h"
#include "editors/dosage/pattern/table_editors.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>

void Conferirosvolumesdascpsulas1Click(TableEditors& editors) {
    auto* pictures = editors.control<QFrame>("PainelVolumesDasCapsulas");
    pictures->setGeometry(66, 241, 614, 238);
    pictures->show();
    // Raised after showing so the panel sits above its sibling widgets.
    pictures->raise();
}

void BitBtn19Click(TableEditors& editors) {
    editors.control<QFrame>("PainelVolumesDasCapsulas")->hide();
}

void fillDefaultCapsuleRange(TableEditors&) {
    // Both texts parse at scale 2, giving 21 and 95 units.
    DM->FaixaCap->FieldByName("VOLUME_MIN").setAsDecimal(*Decimal::parse("0.21", 2));
    DM->FaixaCap->FieldByName("VOLUME_MAX").setAsDecimal(*Decimal::parse("0.95", 2));
}

bool DBEditVolMinKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

bool DBEditVolMaxKeyPress(TableEditors&, QWidget& box, QKeyEvent& key) {
    return enterMovesOn(box, key);
}

void DBGrid5KeyPress(QChar& character) {
    // Only ASCII capitals are lowered; any other character passes unchanged.
    if (character >= 'A' && character <= 'Z') character = character.toLower();
}
