#include "table_editors.h"

#include "app/exception_handler.h"
#include "app/main_window.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "data/data_module.h"
#include "data/database_error.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

TableEditors::TableEditors(TFormTabelas& window, const EditorRegistry& registry)
    : QObject(&window), window_(window), registry_(registry) {
    for (const LockDescription* description : {&editLockDescription(), &conversionLockDescription()}) {
        QWidget* container = description->overWindow ? static_cast<QWidget*>(&window) : window.PainelTabelas;
        locks_.push_back(new PasswordLock(*description, container));
        menus_[locks_.back()->menu->objectName()] = locks_.back()->menu;
    }
    // A refusal a set shows in its own box is not shown again by the control that posted.
    for (const auto& set : DM->tableSets())
        if (auto shows = set->OnPostError) {
            refusalBoxes_.emplace_back(set.get(), shows);
            set->OnPostError = [this, shows](TableSet& refused, const TableSetError& error) {
                shows(refused, error);
                shownRefusal_ = error.text();
                QTimer::singleShot(0, this, [this] { shownRefusal_.clear(); });
            };
        }
    std::set<QString> connected;
    for (const EditorDescription& description : registry.editors) {
        const EditorInstance& editor = description.row;
        // Editors that share a button share its opening, which picks one of them.
        if (!connected.insert(editor.menuButton).second) continue;
        connect(window_.menuButton(editor.menuButton), &QPushButton::clicked, this, [this, &editor] {
            guard([&] { editor.open ? editor.open(*this, editor) : standardOpen(editor); });
        });
    }
    window.CarregaTabelaUIxGR = registry.rebuildPerMilligramTable;
    window.GravaPendentes = [this] { return storePendingChanges(); };
}

TableEditors::~TableEditors() {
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
    if (const auto built = panels_.find(name); built != panels_.end()) return built->second;
    for (const EditorDescription& description : registry_.editors)
        if (name == description.screen.panel) return buildScreen(description.screen, description.row);
    return nullptr;
}

QFrame* TableEditors::panelHolding(const QString& controlName) {
    for (const EditorDescription& description : registry_.editors)
        for (const auto& control : description.screen.controls)
            if (control.name && controlName == control.name) return panel(description.screen.panel);
    return nullptr;
}

const EditorInstance& TableEditors::editor(const QString& panel) const {
    for (const EditorDescription& description : registry_.editors)
        if (panel == description.row.panel) return description.row;
    throw std::logic_error("no editor has the panel " + panel.toStdString());
}

QMenu* TableEditors::popupMenu(const QString& name) const {
    const auto menu = menus_.find(name);
    return menu == menus_.end() ? nullptr : menu->second;
}

void TableEditors::reportFailure() {
    try {
        throw;
    } catch (const RefusedChange& error) {
        // The user's to correct or drop: a message, never a report.
        if (shownRefusal_.isEmpty() || error.text() != shownRefusal_) mostraMensagem(error.text());
    } catch (const ConversionError& error) {
        mostraMensagem(QString::fromStdString(error.what()));
    } catch (const TableSetError& error) {
        if (shownRefusal_.isEmpty() || error.text() != shownRefusal_) tratarExcecao();
    } catch (...) {
        tratarExcecao();
    }
    shownRefusal_.clear();
}

void TableEditors::standardOpen(const EditorInstance& editor) {
    QFrame* shown = showPanel(editor);
    if (editor.lockTarget > 0) lockWithPanel(editor.lock)->setLockTarget(editor.lockTarget);
    const TableSet& set = *DM->tableSet(editor.tableSet);
    try {
        startEditing(editor);
    } catch (const DatabaseError& error) {
        // A set that could not open or be read again (the server away) leaves no editor
        // to work in.
        if (error.connectionLost() || !set.Active()) shown->hide();
        throw;
    } catch (...) {
        if (!set.Active()) shown->hide();
        throw;
    }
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
    if (set.RecordCount() > 0) {
        set.Edit();
    } else {
        set.Append();
        if (editor.fillNewRow) editor.fillNewRow(*this);
    }
    if (editor.focusControl)
        if (QWidget* focus = shown->findChild<QWidget*>(editor.focusControl); focus && focus->isEnabled())
            focus->setFocus();
    window_.DesabilitaMenu();
}

void TableEditors::runExitSteps(const EditorInstance& editor, const EditorInstance::Exit& exit) {
    TableSet& set = *DM->tableSet(editor.tableSet);
    auto leave = [&] {
        window_.HabilitaMenu();
        panel(editor.panel)->hide();
    };
    for (ExitStep step : exit.steps) {
        switch (step) {
        case ExitStep::SaveAndClose:
        case ExitStep::PostAndClose:
            if (set.State() != TableSetState::Edit && set.State() != TableSetState::Insert) set.Edit();
            try {
                set.Post();
            } catch (const DatabaseError& error) {
                // The server is away: the set stays open with the change pending, written
                // at its next write-back or when the program ends, and the editor can be
                // left meanwhile.
                if (step == ExitStep::SaveAndClose && error.connectionLost()) leave();
                throw;
            }
            set.Close();
            if (step == ExitStep::SaveAndClose) leave();
            break;
        case ExitStep::StoreAndClose:
            try {
                set.CheckBrowseMode();
            } catch (const DatabaseError& error) {
                // As above: the change stays pending and the editor is left, locked again.
                if (error.connectionLost()) {
                    leave();
                    if (std::find(exit.steps.begin(), exit.steps.end(), ExitStep::Relock) != exit.steps.end())
                        lockWithPanel(editor.lock)->logoff();
                }
                throw;
            }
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
    std::set<TableSet*> sets;
    for (const EditorDescription& description : registry_.editors)
        sets.insert(DM->tableSet(description.row.tableSet));
    // Every reason goes into the one question below, so no set shows its own box now.
    struct QuietRefusals {
        TableSet& set;
        decltype(TableSet::OnPostError) shows = std::exchange(set.OnPostError, nullptr);
        ~QuietRefusals() { set.OnPostError = shows; }
    };
    QStringList reasons;
    for (TableSet* set : sets) {
        if (!set->Active()) continue;
        QuietRefusals quiet{*set};
        try {
            set->CheckBrowseMode(); // a changed row is posted and written back; an untouched new one goes
        } catch (const DatabaseError& error) {
            // The change stays pending; the server away is named with the other sets' below.
            if (!error.connectionLost()) reasons << set->TableName() + ": " + error.text();
        } catch (const TableSetError& error) { // refused: the row is back as the user left it
            reasons << set->TableName() + ": " + error.text();
        }
    }
    reasons << gravaAlteracoesPendentes();
    if (reasons.isEmpty()) return true;
    return confirmaAviso("Não foi possível gravar:\r" + reasons.join('\r') + "\r" + unstoredQuestion);
}
