#include "units_rules.h"

#include "base/ascii_case.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/db_grid.h"

#include <QKeyEvent>

QString unitCase(const QString& unit) {
    static const QStringList homeopathicScales = {"CH", "D", "DH", "LM", "FC"};
    const QString upper = upperCaseAscii(unit);
    return homeopathicScales.contains(upper) ? upper : lowerCaseAscii(unit);
}

namespace {

// Rewrites one field of the set's current row and posts it, leaving the row in edit.
void rewriteAndPost(TableSet& set, const QString& field,
                    const std::function<QString(const QString&)>& rewrite) {
    set.Edit();
    TField& value = set.FieldByName(field);
    value.setAsString(rewrite(value.AsString()));
    set.Post();
    set.Edit();
}

} // namespace

bool DBGrid17KeyPress(TableEditors&, QWidget& grid, QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    if (static_cast<DBGrid&>(grid).locked()) return true; // browsing a locked grid writes nothing
    rewriteAndPost(*DM->Unidades, "UNIDADE", [](const QString& unit) { return lowerCaseAscii(unit); });
    static_cast<DBGrid&>(grid).viewport()->update();
    grid.setFocus();
    return true;
}

void DBGrid13ColExit(DBGrid& grid, const QString& field) {
    if (grid.locked()) return; // Enter moves between the columns of a locked grid, writing nothing
    for (const char* unitColumn : {"UNIDDEST", "UNIDORIG"})
        if (field == unitColumn) rewriteAndPost(*DM->ConvUnid, unitColumn, unitCase);
    grid.viewport()->update();
}
