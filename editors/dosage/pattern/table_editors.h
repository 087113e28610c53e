#pragma once

#include "data/table_set.h"
#include "db_grid.h"
#include "editor_description.h"
#include "failure_reporter.h"
#include "password_lock.h"

#include <QFrame>
#include <QObject>
#include <map>
#include <utility>
#include <vector>

class QMenu;
class TFormTabelas;

// The table editors of the main window: their panels, built from their screen
// descriptions, the standard open from the table menu, the exit buttons' steps, and
// the edit lock shared by the fixed tables. What their controls can't handle goes to
// the program's global exception handling.
class TableEditors : public QObject, public FailureReporter {
    Q_OBJECT
public:
    // The registry must outlive the editors: the panels' handlers hold on to its rows
    // and screens.
    TableEditors(TFormTabelas& window, const EditorRegistry& registry);
    ~TableEditors() override;
    TableEditors(const TableEditors&) = delete;
    TableEditors& operator=(const TableEditors&) = delete;

    TFormTabelas& window() const { return window_; }
    PasswordLock* editLock() const { return locks_.front(); }
    PasswordLock* conversionLock() const { return lockWithPanel("PainelSenha2"); }
    PasswordLock* lockWithPanel(const QString& panel) const;
    // An editor's panel, built on first use, and the controls in it.
    QFrame* panel(const QString& name);
    DBGrid* grid(const QString& name) { return control<DBGrid>(name); }
    template <typename Control> Control* control(const QString& name) {
        QFrame* built = panelHolding(name);
        return built ? built->findChild<Control*>(name) : nullptr;
    }
    QMenu* popupMenu(const QString& name) const;
    // The row of the editor whose panel is `panel`; a panel no editor has is a fault of
    // the program and throws std::logic_error.
    const EditorInstance& editor(const QString& panel) const;

    void standardOpen(const EditorInstance& editor);
    // The parts of the standard open: the panel shown over the others, and the set
    // opened with a row in edit, the focus given and the table menu disabled.
    QFrame* showPanel(const EditorInstance& editor);
    void startEditing(const EditorInstance& editor);
    void runExitSteps(const EditorInstance& editor, const EditorInstance::Exit& exit);
    // Before the program ends: what is being typed goes into its row, every changed row
    // of the editors' sets is stored, and so is every change still pending (the server
    // was away). True when nothing is left unstored, or when the user, told in one box
    // what could not be stored and why (a refusal, the server away), chooses to close
    // all the same.
    bool storePendingChanges();

    // Shows an error of the exception being handled: a refused change or value in a
    // message box (unless its set has just shown it in a box of its own), anything
    // else through the program's exception handling.
    void reportFailure() override;
    // Runs a handler of the editors; what it throws goes to reportFailure.
    template <typename Step> void guard(Step&& step) {
        try {
            step();
        } catch (...) {
            reportFailure();
        }
    }

    // Builds the panel of `editor` from its screen description, hidden; the
    // description must outlive the panel (screen_builder.cpp).
    QFrame* buildScreen(const EditorScreen& screen, const EditorInstance& editor);

private:
    QFrame* panelHolding(const QString& controlName);

    TFormTabelas& window_;
    const EditorRegistry& registry_;
    std::vector<PasswordLock*> locks_; // the edit lock first
    std::map<QString, QFrame*> panels_;
    std::map<QString, QMenu*> menus_;
    QString shownRefusal_; // until the event that posted has been handled
    // The sets' own refusal boxes, given back when the editors go: the data module
    // outlives them.
    std::vector<std::pair<TableSet*, decltype(TableSet::OnPostError)>> refusalBoxes_;
};
