/*
 * Implements the grid locks: each lock owns a hidden password panel and a menu whose "Editar
 * tabela" item shows the panel and whose "Logoff" item locks the listed grids again. Grids
 * register with a target number and start read-only in their parent's colour. Enter in the
 * password field checks the code and hides the panel; a match unlocks only the grids whose target
 * equals the number in the panel's tag, so setLockTarget must run before the code is typed. The
 * field and its key menu are built on the first "Editar tabela".
 */
#include "password_lock.h"

#include "app/looks.h"
#include "base/ascii_case.h"
#include "base/message_box.h"

#include "db_grid.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>

namespace {

// The colour the parent is painted in.
QColor parentColor(QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    // The grid must have a parent; its background role gives the colour, so a locked grid blends
    // into the panel it sits on.
    return parent->palette().color(parent->backgroundRole());
}

void paintBase(DBGrid* grid, const QColor& color) {
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, color);
    grid->setPalette(palette);
}

} // namespace

const LockDescription& editLockDescription() {
    // Built on the first call and kept for the program's life; a lock holds a reference to its
    // description, so the description must outlive it.
    static const LockDescription lock = {
        .panel = "PainelSenha",
        .field = "Senha",
        .menu = "PopupMenu1",
        .editItem = "Editartabela1",
        .logoffItem = "Logoff1",
        .keyMenu = "PopupMenu4",
        .keyItem = "Chave1",
        .keyCaption = "Chave",
        .keyMessage = "Senha padrão",
        .bounds = {192, 161, 409, 149},
        .password = "QVT507318",
        .repaintedOnRefusal = "DBGrid18",
        .grids = {{1, "DBGrid18"}, {2, "DBGrid13"}, {3, "DBGrid17"}, {4, "DBGrid15"}, {5, "DBGrid19"}},
    };
    return lock;
}

const LockDescription& conversionLockDescription() {
    // Both grids share target 2, so one accepted code with tag 2 unlocks both together.
    static const LockDescription lock = {
        .panel = "PainelSenha2",
        .field = "Senha2",
        .menu = "PopupMenu2",
        .editItem = "Editartabela2",
        .logoffItem = "Logoff2",
        .bounds = {192, 161, 409, 149},
        .password = "QVT507318",
        .secondCode = "9386",
        .repaintedOnRefusal = "DBGrid3",
        .grids = {{2, "DBGrid3"}, {2, "DBGrid4"}},
        .overWindow = true,
    };
    return lock;
}

PasswordLock::PasswordLock(const LockDescription& description, QWidget* container)
    : QObject(container), description_(description) {
    panel = new QFrame(container);
    panel->setObjectName(description.panel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::ToolTipBase);
    // The tag holds the lock target; 0 matches none of the targets these descriptions list.
    panel->setProperty("tag", 0);
    panel->hide();

    menu = new QMenu(container);
    menu->setObjectName(description.menu);
    QAction* editar = menu->addAction("Editar tabela");
    editar->setObjectName(description.editItem);
    QAction* logoffItem = menu->addAction("Logoff");
    logoffItem->setObjectName(description.logoffItem);
    connect(editar, &QAction::triggered, this, &PasswordLock::editTable);
    connect(logoffItem, &QAction::triggered, this, &PasswordLock::logoff);
}

void PasswordLock::buildPasswordField() {
    auto* label = new QLabel("Senha", panel);
    label->setGeometry(40, 40, 120, 30);
    const QFont font = arialFont(21, true);
    label->setFont(font);

    field = new QLineEdit(panel);
    field->setObjectName(description_.field);
    field->setGeometry(160, 40, 200, 30);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet("lineedit-password-character: 35"); // "#"
    field->setFont(font);
    // The lock filters the field's events so that Escape and Enter reach fieldKeyPress instead of
    // the line edit.
    field->installEventFilter(this);

    // Only a lock whose description has a key menu, such as the edit lock, gets the panel's
    // right-click menu.
    if (!description_.keyMenu) return;
    keyMenu = new QMenu(panel);
    keyMenu->setObjectName(description_.keyMenu);
    QAction* key = keyMenu->addAction(QString::fromUtf8(description_.keyCaption));
    key->setObjectName(description_.keyItem);
    connect(key, &QAction::triggered, this, &PasswordLock::showKey);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { keyMenu->popup(panel->mapToGlobal(at)); });
}

void PasswordLock::setGrid(int target, DBGrid* grid) {
    grids_.emplace_back(target, grid);
    lock(grid);
}

DBGrid* PasswordLock::grid(int target) const {
    for (const auto& [registered, grid] : grids_)
        if (registered == target) return grid;
    return nullptr;
}

bool PasswordLock::guards(const QString& gridName) const {
    return targetOf(gridName) > 0;
}

int PasswordLock::targetOf(const QString& gridName) const {
    for (const auto& [target, name] : description_.grids)
        if (gridName == name) return target;
    return 0;
}

void PasswordLock::lock(DBGrid* grid) {
    grid->setLocked(true);
    paintBase(grid, parentColor(grid));
}

void PasswordLock::paintInPanelColour(DBGrid* grid) {
    paintBase(grid, parentColor(grid));
}

void PasswordLock::unlock(DBGrid* grid) {
    grid->setLocked(false);
    paintBase(grid, Qt::white);
}

void PasswordLock::editTable() {
    // Built on first use: the field would load the fonts at start-up.
    if (!field) buildPasswordField();
    // Each time, the panel is placed at the description's bounds and raised above its siblings,
    // and the field takes the focus.
    panel->setGeometry(description_.bounds);
    panel->show();
    panel->raise();
    field->setFocus();
}

void PasswordLock::logoff() {
    // In the order of the description, whatever order the editors were first opened in.
    for (const auto& [target, name] : description_.grids)
        for (const auto& [registered, grid] : grids_)
            if (grid->objectName() == name) lock(grid);
}

void PasswordLock::showKey() {
    mostraMensagem(QString::fromUtf8(description_.keyMessage));
}

bool PasswordLock::eventFilter(QObject* watched, QEvent* event) {
    // Escape belongs to the field, not to the window's cancel button.
    if (watched == field && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (watched == field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            fieldKeyPress(key);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PasswordLock::fieldKeyPress(int key) {
    // Escape closes without checking; Enter or Return checks the code first, and either way the
    // panel hides.
    if (key != Qt::Key_Escape) checkPassword();
    panel->hide();
}

void PasswordLock::checkPassword() {
    const QString typed = field->text();
    // The typed text is upper-cased only for the password comparison, so case does not matter
    // there; the second code exists only where the description gives one and must match as typed.
    const bool accepted = upperCaseAscii(typed) == description_.password ||
                          (description_.secondCode && typed == description_.secondCode);
    if (accepted) {
        // With tag 3, for example, only the grids registered under target 3 unlock, and the others
        // stay locked.
        for (const auto& [target, grid] : grids_)
            if (target == lockTarget()) unlock(grid);
    } else {
        mostraMensagem("Acesso negado");
        // Only this grid takes the panel colour back; its read-only state stays.
        for (const auto& [target, grid] : grids_)
            if (grid->objectName() == description_.repaintedOnRefusal) paintInPanelColour(grid);
    }
    // The field is emptied whether or not the code was accepted, so the next opening starts blank.
    field->clear();
}
