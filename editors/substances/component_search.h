#pragma once

#include <QString>
#include <optional>

class QKeyEvent;
class QWidget;
class TableEditors;
class TableSet;

// The special-situations editor: Enter in its grid, the check of a typed substance
// name, and its exit, which drops a row that can't be posted without a word.
bool DBGrid6KeyPress(TableEditors& editors, QWidget& grid, QKeyEvent& key);
void ConfereSubstancia(TableEditors& editors);
void BitBtn6Click(TableEditors& editors);

// The component search: the name list of every component at the name nearest to
// `nome`, in the panel "Opções mais próximas" of the special situations.
void AbrePesquisaComponente(TableEditors& editors, const QString& nome);
void AceitaCompClick(TableEditors& editors);
void AbandonaPesqCompClick(TableEditors& editors);
void GradeCompNomesEnter(TableEditors& editors);
bool GradeCompNomesKeyPress(TableEditors& editors, QWidget& grid, QKeyEvent& key);

// The panel "Componentes mais próximos", opened by the packaging editor on the
// packaging components nearest to `descricao`; its tag 1 sends the chosen name to the
// packaging row.
void AbreOpcoesDeComponentes(TableEditors& editors, const QString& descricao);
void BitBtn16Click(TableEditors& editors);
void BitBtn17Click(TableEditors& editors);
bool GradeOpComponentesKeyPress(TableEditors& editors, QWidget& grid, QKeyEvent& key);

// The name list refilled with every component, the raw materials or the packaging
// components, at the name nearest to `name`, and the name of its current row. The
// server lists the names as the user reads them, case aside.
enum class NameList { AllComponents, RawMaterials, Packaging };
void fillNameList(NameList list, const QString& name);
QString chosenName();
// The name of the component that `name` names, case aside, as the set of components
// holds it: the one written exactly so when several differ only in case.
std::optional<QString> componentNamed(TableSet& components, const QString& name);
