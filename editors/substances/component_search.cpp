#include "component_search.h"

#include "app/main_window.h"
#include "base/ascii_case.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/key_steps.h"
#include "editors/dosage/pattern/table_editors.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

bool editing(const TableSet& set) {
    return set.State() == TableSetState::Edit || set.State() == TableSetState::Insert;
}

void focusColumn(DBGrid* grid, int dataColumn) {
    grid->setFocus();
    grid->selectDataColumn(dataColumn);
}

// A search panel waits for Enter or Escape: the rest of its editor takes no keys or
// clicks meanwhile, so that nothing moves the row the chosen name is meant for.
void showSearch(TableEditors& editors, QFrame* search, QRect bounds, const char* cancelButton) {
    QWidget* editor = search->parentWidget();
    for (QWidget* sibling : editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling != search) sibling->setEnabled(false);
    search->setGeometry(bounds);
    search->show();
    search->raise();
    editors.window().setCancelButton(search->findChild<QPushButton*>(cancelButton));
}

void hideSearch(TableEditors& editors, QFrame* search) {
    search->hide();
    for (QWidget* sibling : search->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        sibling->setEnabled(true);
    editors.window().setCancelButton(editors.window().BotSair);
}

// The line "Tecle  ENTER  para confirmar ou   ESC   para cancelar" leaves room for its
// two buttons around the words they stand for; each button is placed on its word as the
// line's own font draws it, never wider than the room, so no other word is covered.
void placeOverWord(QPushButton* button, const QLabel* line, const QString& word) {
    const QString text = line->text();
    const qsizetype at = text.indexOf(word);
    if (at < 0) return;
    qsizetype before = at, after = at + word.size();
    while (before > 0 && text[before - 1] == ' ')
        --before;
    while (after < text.size() && text[after] == ' ')
        ++after;
    const QFontMetrics metrics = line->fontMetrics();
    const int left = metrics.horizontalAdvance(text.left(before)) + metrics.horizontalAdvance(' ') / 2;
    const int right = metrics.horizontalAdvance(text.left(after)) - metrics.horizontalAdvance(' ') / 2;
    const int width = std::min(button->width(), right - left);
    const int textLeft = line->x() + line->contentsRect().left();
    button->setGeometry(textLeft + (left + right - width) / 2, button->y(), width, button->height());
}

// Enter in a marker column: the stored character in upper case.
void upperCaseMarker(TableSet& set, const char* field) {
    if (set.IsEmpty()) return;
    const QString marker = set.FieldByName(field).AsString();
    if (marker.isEmpty() || upperCaseAscii(marker) == marker) return;
    if (!editing(set)) set.Edit();
    set.FieldByName(field).setAsString(upperCaseAscii(marker));
}

} // namespace

void fillNameList(NameList list, const QString& name) {
    TableSet& names = *DM->CompNomes;
    names.Close();
    switch (list) {
    case NameList::AllComponents:
        names.SQLDS.CommandText =
            "Select CODIGO, COMPONENTE from COMPONEN order by upper(COMPONENTE), COMPONENTE";
        break;
    case NameList::RawMaterials:
        names.SQLDS.CommandText = "SELECT CODIGO, COMPONENTE FROM COMPONEN where GRUPO = 'MP' "
                                  "order by upper(COMPONENTE), COMPONENTE";
        break;
    case NameList::Packaging:
        names.SQLDS.CommandText = "Select CODIGO, COMPONENTE from COMPONEN where GRUPO = 'EMB' "
                                  "order by upper(COMPONENTE), COMPONENTE";
        break;
    }
    names.Open();
    names.FindNearest({Value(name)});
}

std::optional<QString> componentNamed(TableSet& components, const QString& name) {
    std::optional<QString> found;
    for (components.First(); !components.Eof(); components.Next()) {
        const QString stored = components.FieldByName("COMPONENTE").AsString();
        if (stored == name) return stored;
        if (!found && sameName(stored, name)) found = stored;
    }
    return found;
}

QString chosenName() {
    TableSet& names = *DM->CompNomes;
    return names.IsEmpty() ? QString() : names.FieldByName("COMPONENTE").AsString();
}

namespace {

// The name of the list's current row into `field` of the row being edited; a name
// longer than the field is cut to it.
void storeChosenName(TableSet& set, const char* field) {
    if (!editing(set)) set.Edit();
    set.FieldByName(field).setAsString(chosenName());
}

} // namespace

bool DBGrid6KeyPress(TableEditors& editors, QWidget& control, QKeyEvent& key) {
    if (!isEnter(key)) return false;
    auto& grid = static_cast<DBGrid&>(control);
    TableSet& conditions = *DM->CondEsp;
    const QString field = grid.currentField();
    if (field == "PROIBIDA") {
        upperCaseMarker(conditions, "PROIBIDA");
        if (QWidget* memo = editors.control<QWidget>("DBMemo1"); memo->isVisible() && memo->isEnabled())
            memo->setFocus();
    } else if (field == "EM_FALTA") {
        upperCaseMarker(conditions, "EM_FALTA");
        focusColumn(&grid, 2);
    } else if (field == "SUBSTANCIA") {
        if (conditions.IsEmpty() || conditions.FieldByName("SUBSTANCIA").AsString().isEmpty()) return true;
        editors.control<QFrame>("PainelPesqComp")->setProperty("tag", 1);
        ConfereSubstancia(editors);
    }
    return true;
}

void ConfereSubstancia(TableEditors& editors) {
    if (!editors.panel("PainelSituacoesEspeciais")->isVisible()) return;
    TableSet& conditions = *DM->CondEsp;
    if (!editing(conditions)) {
        try {
            conditions.Edit();
        } catch (const TableSetError&) {
        }
    }
    TField& substance = conditions.FieldByName("SUBSTANCIA");
    substance.setAsString(CapitalizaNome(substance.AsString()));
    const QString name = substance.AsString();
    TableSet& excipients = *DM->Componentes;
    excipients.Open();
    if (const std::optional<QString> excipient = componentNamed(excipients, name)) {
        substance.setAsString(*excipient);
        excipients.Close();
        focusColumn(editors.grid("DBGrid6"), 1);
        return;
    }
    AbrePesquisaComponente(editors, name);
}

void AbrePesquisaComponente(TableEditors& editors, const QString& nome) {
    fillNameList(NameList::AllComponents, nome);
    for (const QLabel* line : editors.control<QFrame>("PainelPesqComp")->findChildren<QLabel*>())
        if (line->text().contains("ENTER") && line->text().contains("ESC")) {
            placeOverWord(editors.control<QPushButton>("AceitaComp"), line, "ENTER");
            placeOverWord(editors.control<QPushButton>("AbandonaPesqComp"), line, "ESC");
        }
    showSearch(editors, editors.control<QFrame>("PainelPesqComp"), {71, 40, 400, 317}, "AbandonaPesqComp");
    editors.grid("GradeCompNomes")->setFocus();
}

void AceitaCompClick(TableEditors& editors) {
    auto* search = editors.control<QFrame>("PainelPesqComp");
    if (search->property("tag").toInt() == 1) {
        storeChosenName(*DM->CondEsp, "SUBSTANCIA");
        DM->CondEsp->Post(); // a refusal ends here, with the panel still shown
    }
    hideSearch(editors, search);
    DM->CompNomes->Close();
    DM->Componentes->Close();
    focusColumn(editors.grid("DBGrid6"), 1);
}

void AbandonaPesqCompClick(TableEditors& editors) {
    try {
        DM->CondEsp->Cancel(); // the stored values again; a new row goes
    } catch (const TableSetError&) {
    }
    hideSearch(editors, editors.control<QFrame>("PainelPesqComp"));
    DM->CompNomes->Close();
    DM->Componentes->Close();
    focusColumn(editors.grid("DBGrid6"), 0);
}

void GradeCompNomesEnter(TableEditors& editors) {
    editors.window().setCancelButton(editors.control<QPushButton>("AbandonaPesqComp"));
}

bool GradeCompNomesKeyPress(TableEditors& editors, QWidget&, QKeyEvent& key) {
    if (!isEnter(key)) return false;
    editors.control<QPushButton>("AceitaComp")->click();
    return true;
}

void AbreOpcoesDeComponentes(TableEditors& editors, const QString& descricao) {
    fillNameList(NameList::Packaging, descricao);
    auto* options = editors.control<QFrame>("PainelOpcoesDeComponentes");
    options->setProperty("tag", 1);
    // Placed by the main window's coordinates, over the packaging editor that holds it.
    const QPoint origin = options->parentWidget()->mapFrom(&editors.window(), QPoint(12, 38));
    showSearch(editors, options, {origin, QSize(682, 506)}, "BitBtn17");
    if (DBGrid* list = editors.grid("GradeOpComponentes"); list->isEnabled()) list->setFocus();
}

void BitBtn16Click(TableEditors& editors) {
    auto* options = editors.control<QFrame>("PainelOpcoesDeComponentes");
    if (options->property("tag").toInt() == 1) {
        storeChosenName(*DM->TabEmb, "DESCRICAO"); // posted by the packaging editor
    }
    DM->CompNomes->Close();
    hideSearch(editors, options);
    focusColumn(editors.grid("DBGrid8"), 2);
}

void BitBtn17Click(TableEditors& editors) {
    DM->CompNomes->Close();
    hideSearch(editors, editors.control<QFrame>("PainelOpcoesDeComponentes"));
    focusColumn(editors.grid("DBGrid8"), 1);
}

bool GradeOpComponentesKeyPress(TableEditors& editors, QWidget&, QKeyEvent& key) {
    if (!isEnter(key)) return false;
    editors.control<QPushButton>("BitBtn16")->click();
    return true;
}

void BitBtn6Click(TableEditors& editors) {
    TableSet& conditions = *DM->CondEsp;
    // A row the set itself refuses (no name) is dropped without a word when the set
    // closes; one the database refuses (a name another program has stored meanwhile)
    // is dropped as well, but the user is told.
    struct RefusalWatch {
        TableSet& set;
        decltype(TableSet::OnPostError) previous = set.OnPostError;
        bool refused = false;
        explicit RefusalWatch(TableSet& watched) : set(watched) {
            set.OnPostError = [this](TableSet&, const TableSetError&) { refused = true; };
        }
        ~RefusalWatch() { set.OnPostError = previous; }
    };
    {
        RefusalWatch watch(conditions);
        try {
            if (!editing(conditions)) conditions.Edit();
            conditions.Post();
        } catch (const TableSetError&) {
            if (!watch.refused) editors.reportFailure();
        }
    }
    conditions.Close();
    editors.window().HabilitaMenu();
    editors.panel("PainelSituacoesEspeciais")->hide();
}
