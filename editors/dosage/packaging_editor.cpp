#include "packaging_editor.h"

#include "data/data_module.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/key_steps.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/substances/component_search.h"

#include <QKeyEvent>

bool DBGrid8KeyPress(TableEditors& editors, QWidget& control, QKeyEvent& key) {
    auto& grid = static_cast<DBGrid&>(control);
    if (!isEnter(key) || grid.currentField() != "DESCRICAO") return false; // the grid's Enter steps
    TableSet& packaging = *DM->TabEmb;
    if (packaging.State() != TableSetState::Edit && packaging.State() != TableSetState::Insert)
        packaging.Edit();
    const QString description = packaging.FieldByName("DESCRICAO").AsString();
    // The name among all components, found in the list rather than by a statement that
    // would carry the typed text; it is stored as the component has it.
    fillNameList(NameList::AllComponents, description);
    const std::optional<QString> component = componentNamed(*DM->CompNomes, description);
    const bool known = component.has_value();
    if (known) packaging.FieldByName("DESCRICAO").setAsString(*component);
    DM->CompNomes->Close();
    if (!known) {
        AbreOpcoesDeComponentes(editors, description);
        return true;
    }
    grid.setFocus();
    grid.selectDataColumn(2);
    return true;
}
