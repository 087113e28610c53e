/*
 * Ties the table editors to the main window. Two password locks are created, each table set's own
 * refusal box is wrapped so that the text it just showed is remembered, every table-menu button is
 * hooked to its editor's opening, and the window is given its two callbacks. Panels are built on
 * first request through panel() and buildScreen. standardOpen shows a panel and then puts its set
 * into editing, runExitSteps carries out an exit button's steps, and storePendingChanges runs
 * before the program closes. Handlers run under guard, and anything they throw reaches
 * reportFailure, which uses shownRefusal_ to skip a refusal already shown.
 */
#include "table_editors.h"

#include "app/exception_handler.h"
#include "app/main_window.h"
#include "base/message_box.h"
#include "data/data_module.h"
#include "editor_screens.h"
#include "editors/substances/conversion_editors.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <set>

TableEditors::TableEditors(TFormTabelas& window) : QObject(&window), window_(window) {
    // The edit lock goes first, since editLock() returns locks_.front(). Each lock's menu is
    // registered by name so popupMenu() can find it.
    for (const LockDescription* description : {&editLockDescription(), &conversionLockDescription()}) {
        QWidget* container = description->overWindow ? static_cast<QWidget*>(&window) : window.PainelTabelas;
        locks_.push_back(new PasswordLock(*description, container));
        menus_[locks_.back()->menu->objectName()] = locks_.back()->menu;
    }
    // A refusal a set shows in its own box is not shown again by the control that posted.
    for (const auto& set : DM->tableSets())
        if (auto shows = set->OnPostError) {
            // The original handlers are kept so that the destructor can give them back.
            refusalBoxes_.emplace_back(set.get(), shows);
            set->OnPostError = [this, shows](TableSet& refused, const TableSetError& error) {
                shows(refused, error);
                shownRefusal_ = error.text();
                // The zero-delay timer clears the text once control returns to the event loop, so
                // a refusal counts as shown only while the event that posted it is being handled.
                QTimer::singleShot(0, this, [this] { shownRefusal_.clear(); });
            };
        }
    std::set<QString> connected;
    for (const EditorInstance& editor : editorInstances()) {
        // Editors that share a button share its opening, which picks one of them.
        if (!connected.insert(editor.menuButton).second) continue;
        connect(window_.menuButton(editor.menuButton), &QPushButton::clicked, this, [this, &editor] {
            guard([&] { editor.open ? editor.open(*this, editor) : standardOpen(editor); });
        });
    }
    window.CarregaTabelaUIxGR = CarregaTabelaUIxGR;
    window.GravaPendentes = [this] { return storePendingChanges(); };
}

TableEditors::~TableEditors() {
    // Cleared so the window no longer calls into editors that are gone.
    window_.GravaPendentes = nullptr;
    for (auto& [set, shows] : refusalBoxes_)
        set->OnPostError = shows;
}

PasswordLock* TableEditors::lockWithPanel(const QString& panel) const {
    for (PasswordLock* lock : locks_)
        if (lock->panel->objectName() == panel) return lock;
    return nullptr;
}

QFrame* TableEditors::panel(const QString& name) {
    // Cached once built; an unknown name gives nullptr.
    if (const auto built = panels_.find(name); built != panels_.end()) return built->second;
    for (const EditorScreen& screen : editorScreens())
        if (name == screen.panel) return buildScreen(screen, *editorWithPanel(screen.panel));
    return nullptr;
}

// Every screen's controls are searched, and the first one with that name decides. Asking for a
// control therefore builds the panel that holds it.
QFrame* TableEditors::panelHolding(const QString& controlName) {
    for (const EditorScreen& screen : editorScreens())
        for (const auto& control : screen.controls)
            if (control.name && controlName == control.name) return panel(screen.panel);
    return nullptr;
}

QMenu* TableEditors::popupMenu(const QString& name) const {
    const auto menu = menus_.find(name);
    return menu == menus_.end() ? nullptr : menu->second;
}

void TableEditors::reportFailure() {
    try {
        throw;
    } catch (const TableSetError& error) {
        // When the set has just shown a refusal with the same text in its own box, that refusal is
        // dropped here. Any other table-set error goes to the global handler.
        if (shownRefusal_.isEmpty() || error.text() != shownRefusal_) tratarExcecao();
    } catch (...) {
        tratarExcecao();
    }
    // Cleared after every report, so a later failure with the same text is shown again.
    shownRefusal_.clear();
}

void TableEditors::standardOpen(const EditorInstance& editor) {
    showPanel(editor);
    // Only a positive target is passed to the lock named by the editor.
    if (editor.lockTarget > 0) lockWithPanel(editor.lock)->setLockTarget(editor.lockTarget);
    startEditing(editor);
}

QFrame* TableEditors::showPanel(const EditorInstance& editor) {
    QFrame* shown = panel(editor.panel);
    if (!editor.fills) shown->setGeometry(editor.bounds);
    shown->show();
    shown->raise();
    for (PasswordLock* lock : locks_)
        lock->panel->raise();
    return shown;
}

void TableEditors::startEditing(const EditorInstance& editor) {
    QFrame* shown = panel(editor.panel);
    TableSet& set = *DM->tableSet(editor.tableSet);
    // A set an editor left open is read again, so that the editor shows what the
    // database holds now; a change of the user's still pending in it stays.
    if (set.Active() && !set.Modified() && set.ChangeCount() == 0) {
        set.Cancel();
        set.Refresh();
    }
    set.Open();
    // The first existing row is put into edit. An empty table gets a new row instead, which
    // fillNewRow may fill in.
    if (set.RecordCount() > 0) {
        set.Edit();
    } else {
        set.Append();
        if (editor.fillNewRow) editor.fillNewRow(*this);
    }
    // Focus is given only when the named control exists and is enabled.
    if (editor.focusControl)
        if (QWidget* focus = shown->findChild<QWidget*>(editor.focusControl); focus && focus->isEnabled())
            focus->setFocus();
    // The table menu stays disabled until leave() in runExitSteps enables it again.
    window_.DesabilitaMenu();
}

void TableEditors::runExitSteps(const EditorInstance& editor, const EditorInstance::Exit& exit) {
    TableSet& set = *DM->tableSet(editor.tableSet);
    auto leave = [&] {
        window_.HabilitaMenu();
        panel(editor.panel)->hide();
    };
    // Steps run in their listed order. A step that throws ends the loop, and the steps after it do
    // not run.
    for (ExitStep step : exit.steps) {
        switch (step) {
        case ExitStep::SaveAndClose:
        case ExitStep::PostAndClose:
            // Post needs the set to be in Edit or Insert state, so a set in browse state is put
            // into Edit first. PostAndClose closes the set but leaves its panel shown.
            if (set.State() != TableSetState::Edit && set.State() != TableSetState::Insert) set.Edit();
            set.Post();
            set.Close();
            if (step == ExitStep::SaveAndClose) leave();
            break;
        case ExitStep::StoreAndClose:
            // CheckBrowseMode posts any edit still open before the set is closed.
            set.CheckBrowseMode();
            set.Close();
            leave();
            break;
        case ExitStep::LeaveOpen:
            leave();
            break;
        case ExitStep::CancelAndClose:
            set.Cancel();
            set.Close();
            leave();
            break;
        case ExitStep::Relock:
            lockWithPanel(editor.lock)->logoff();
            break;
        case ExitStep::Custom:
            if (exit.custom) exit.custom(*this);
            break;
        }
    }
}

namespace {

const char* const unstoredQuestion =
    "Fechar o programa assim mesmo? As alterações não gravadas serão perdidas.";

} // namespace

bool TableEditors::storePendingChanges() {
    if (QWidget* typing = QApplication::focusWidget()) typing->clearFocus(); // its text goes into the row
    // A set shared by several editors is checked only once.
    std::set<TableSet*> sets;
    for (const EditorInstance& editor : editorInstances())
        sets.insert(DM->tableSet(editor.tableSet));
    QStringList reasons;
    for (TableSet* set : sets) {
        if (!set->Active()) continue;
        QString refusal;
        try {
            set->CheckBrowseMode(); // a changed row is posted and written back; an untouched new one goes
            // Cached changes are applied, and the set is read again only when ApplyUpdates returns
            // 0.
            if (set->ChangeCount() > 0 && set->ApplyUpdates() == 0) set->Refresh();
        } catch (const TableSetError& error) {
            refusal = error.text();
        } catch (...) {
            // Any other failure is reported right away, and the remaining sets are still checked.
            reportFailure();
        }
        // Only a set with a row still modified or a change still cached adds a reason.
        if (!set->Modified() && set->ChangeCount() == 0) continue;
        // The database's own reasons rather than the refresh that they stopped.
        const QStringList pending = set->PendingErrors();
        // Each unstored set adds one reason: the set's pending errors joined together, or else the
        // refusal text.
        reasons << (pending.isEmpty() ? refusal : pending.join('\r'));
    }
    if (reasons.isEmpty()) return true;
    // True only when the user chooses to close anyway.
    return confirmaAviso("Não foi possível gravar:\r" + reasons.join('\r') + "\r" + unstoredQuestion);
}
