#include "table_editors.h"

#include "app/exception_handler.h"
#include "app/looks.h"
#include "app/main_window.h"
#include "data/data_module.h"
#include "db_grid.h"
#include "editor_screens.h"
#include "units_rules.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Panels that carry the edit lock's pop-up menu open it on a right click anywhere in
// them, unless the control clicked has a menu of its own.
class LockMenu : public QObject {
public:
    LockMenu(QWidget* panel, QMenu* menu) : QObject(panel), menu_(menu) {
        panel->installEventFilter(this);
        for (QWidget* child : panel->findChildren<QWidget*>())
            if (child->contextMenuPolicy() == Qt::DefaultContextMenu) child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) return false;
        menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    QMenu* menu_;
};

} // namespace

TableEditors::TableEditors(TFormTabelas& window) : QObject(&window), window_(window) {
    lock_ = new EditLock(window.PainelTabelas);
    for (const EditorInstance& editor : editorInstances())
        connect(window_.menuButton(editor.menuButton), &QPushButton::clicked, this,
                [this, &editor] { protegido([&] { standardOpen(editor); }); });
}

QFrame* TableEditors::panel(const QString& name) {
    if (const auto built = panels_.find(name); built != panels_.end()) return built->second;
    for (const EditorScreen& screen : editorScreens())
        if (name == screen.panel) return buildScreen(screen);
    return nullptr;
}

DBGrid* TableEditors::grid(const QString& name) {
    for (const EditorScreen& screen : editorScreens())
        if (name == screen.grid) return panel(screen.panel) ? grids_[name] : nullptr;
    return nullptr;
}

// Screens are built when first needed: an editor that is never opened costs nothing
// at start-up.
QFrame* TableEditors::buildScreen(const EditorScreen& screen) {
    const EditorInstance& editor =
        *std::find_if(editorInstances().begin(), editorInstances().end(),
                      [&](const EditorInstance& e) { return QString(e.panel) == screen.panel; });
    QWidget* container = editor.container == Container::Menu ? static_cast<QWidget*>(window_.PainelTabelas)
                                                             : static_cast<QWidget*>(&window_);
    auto* panel = new QFrame(container);
    panel->setObjectName(screen.panel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Button); // the system's button face
    panel->setGeometry(editor.bounds);
    panel->hide();
    panels_[screen.panel] = panel;

    auto* grid = new DBGrid(panel);
    grid->setObjectName(screen.grid);
    grid->setGeometry(screen.gridBounds);
    grid->enterSteps = screen.enterSteps;
    grid->setFailureReporter(this);
    grid->bind(DM->tableSet(editor.tableSet)->DS(), screen.columns);
    grids_[screen.grid] = grid;
    applyGridRules(*grid);
    if (editor.lockTarget > 0) lock_->setGrid(editor.lockTarget, grid);

    if (screen.note) {
        auto* note = new QLabel(QString::fromUtf8(screen.note), panel);
        note->setGeometry(screen.noteBounds);
        note->setAlignment(Qt::AlignCenter);
        note->setFont(arialFont(screen.notePixels, true));
    }
    for (const EditorScreen::Button& entry : screen.buttons) {
        auto* button = new QPushButton(QString::fromUtf8(entry.caption), panel);
        button->setObjectName(entry.name);
        button->setGeometry(entry.bounds);
        button->setFont(arialFont(13, true));
    }
    for (const EditorInstance::Exit& exit : editor.exits)
        connect(panel->findChild<QPushButton*>(exit.button), &QPushButton::clicked, this,
                [this, &editor, &exit] { protegido([&] { runExitSteps(editor, exit.steps); }); });
    titleStrip(panel, QString::fromUtf8(screen.title));
    if (editor.fills)
        onResize(container, panel, [panel, container] { panel->setGeometry(container->rect()); });
    if (editor.lockTarget > 0) new LockMenu(panel, lock_->PopupMenu1);
    lock_->PainelSenha->raise();
    return panel;
}

void TableEditors::reportFailure() {
    tratarExcecao();
}

void TableEditors::standardOpen(const EditorInstance& editor) {
    QFrame* shown = panel(editor.panel);
    if (!editor.fills) shown->setGeometry(editor.bounds);
    shown->show();
    shown->raise();
    lock_->PainelSenha->raise();
    if (editor.lockTarget > 0) lock_->setLockTarget(editor.lockTarget);
    TableSet& set = *DM->tableSet(editor.tableSet);
    set.Open();
    if (set.RecordCount() > 0)
        set.Edit();
    else
        set.Append();
    if (QWidget* focus = shown->findChild<QWidget*>(editor.focusControl); focus && focus->isEnabled())
        focus->setFocus();
    window_.DesabilitaMenu();
}

void TableEditors::runExitSteps(const EditorInstance& editor, const std::vector<ExitStep>& steps) {
    TableSet& set = *DM->tableSet(editor.tableSet);
    auto leave = [&] {
        window_.HabilitaMenu();
        panel(editor.panel)->hide();
    };
    for (ExitStep step : steps) {
        switch (step) {
        case ExitStep::SaveAndClose:
            if (set.State() != TableSetState::Edit && set.State() != TableSetState::Insert) set.Edit();
            set.Post();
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
            lock_->Logoff1Click();
            break;
        }
    }
}
