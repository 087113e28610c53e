/*
 * Keeps up to five registered grids read-only until a password is accepted. The constructor builds
 * the hidden PainelSenha panel and the menu with Editar tabela and Logoff. Editar tabela builds
 * the password field on first use and shows the panel. Enter in the field checks the text and
 * unlocks only the grid whose lock target is held in the panel's tag property, while Escape just
 * hides the panel. Logoff locks every registered grid again. Locking pairs setLocked with a
 * repaint of the grid's base colour.
 */
#include "edit_lock.h"

#include "app/looks.h"
#include "base/ascii_case.h"
#include "base/message_box.h"

#include "db_grid.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>

namespace {

// The edit password; checkPassword compares it with the field's text after upperCaseAscii.
const char* const editPassword = "QVT507318";

// The colour the parent is painted in.
QColor parentColor(QWidget* widget) {
    // The widget must have a parent; a locked grid takes that parent's background colour so it
    // blends into the panel.
    const QWidget* parent = widget->parentWidget();
    return parent->palette().color(parent->backgroundRole());
}

void paintBase(DBGrid* grid, const QColor& color) {
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, color);
    grid->setPalette(palette);
}

} // namespace

EditLock::EditLock(QWidget* menuPanel) : QObject(menuPanel) {
    PainelSenha = new QFrame(menuPanel);
    PainelSenha->setObjectName("PainelSenha");
    PainelSenha->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PainelSenha->setAutoFillBackground(true);
    PainelSenha->setBackgroundRole(QPalette::ToolTipBase);
    // The tag holds the lock target. It stays 0 until setLockTarget names a grid from 1 to 5, and
    // with 0, grid() returns null, so an accepted password unlocks nothing.
    PainelSenha->setProperty("tag", 0);
    PainelSenha->hide();

    PopupMenu1 = new QMenu(menuPanel);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* editar = PopupMenu1->addAction("Editar tabela");
    editar->setObjectName("Editartabela1");
    QAction* logoff = PopupMenu1->addAction("Logoff");
    logoff->setObjectName("Logoff1");
    connect(editar, &QAction::triggered, this, &EditLock::Editartabela1Click);
    connect(logoff, &QAction::triggered, this, &EditLock::Logoff1Click);
}

void EditLock::buildPasswordField() {
    auto* label = new QLabel("Senha", PainelSenha);
    label->setGeometry(40, 40, 120, 30);
    const QFont font = arialFont(21, true);
    label->setFont(font);

    Senha = new QLineEdit(PainelSenha);
    Senha->setObjectName("Senha");
    Senha->setGeometry(160, 40, 200, 30);
    Senha->setEchoMode(QLineEdit::Password);
    Senha->setStyleSheet("lineedit-password-character: 35"); // "#"
    Senha->setFont(font);
    Senha->installEventFilter(this);

    PopupMenu4 = new QMenu(PainelSenha);
    PopupMenu4->setObjectName("PopupMenu4");
    QAction* chave = PopupMenu4->addAction("Chave");
    chave->setObjectName("Chave1");
    connect(chave, &QAction::triggered, this, &EditLock::Chave1Click);
    PainelSenha->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PainelSenha, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu4->popup(PainelSenha->mapToGlobal(at)); });
}

void EditLock::setGrid(int target, DBGrid* grid) {
    // at() throws std::out_of_range for a target outside 1 to 5; the grid is locked as soon as it
    // is registered.
    grids_.at(static_cast<std::size_t>(target - 1)) = grid;
    lock(grid);
}

DBGrid* EditLock::grid(int target) const {
    // Unlike setGrid, a target out of range gives null instead of throwing.
    return target >= 1 && target <= 5 ? grids_[static_cast<std::size_t>(target - 1)] : nullptr;
}

void EditLock::lock(DBGrid* grid) {
    grid->setLocked(true);
    paintBase(grid, parentColor(grid));
}

void EditLock::unlock(DBGrid* grid) {
    grid->setLocked(false);
    paintBase(grid, Qt::white);
}

void EditLock::Editartabela1Click() {
    // Built on first use: the field would load the fonts at start-up.
    if (!Senha) buildPasswordField();
    PainelSenha->setGeometry(192, 161, 409, 149);
    PainelSenha->show();
    PainelSenha->raise();
    Senha->setFocus();
}

void EditLock::Logoff1Click() {
    for (DBGrid* grid : grids_)
        if (grid) lock(grid);
}

void EditLock::Chave1Click() {
    mostraMensagem("Senha padrão");
}

bool EditLock::eventFilter(QObject* watched, QEvent* event) {
    // Escape belongs to the field, not to the window's cancel button.
    if (watched == Senha && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Escape arrive at the field as a key press, which the branch
        // below then handles.
        event->accept();
        return true;
    }
    if (watched == Senha && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            SenhaKeyPress(key);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EditLock::SenhaKeyPress(int key) {
    if (key != Qt::Key_Escape) checkPassword();
    PainelSenha->hide();
}

void EditLock::checkPassword() {
    if (upperCaseAscii(Senha->text()) == editPassword) {
        if (DBGrid* target = grid(lockTarget())) unlock(target);
    } else {
        mostraMensagem("Acesso negado");
        // Only the forms grid takes the panel colour back; its read-only state stays.
        if (DBGrid* forms = grid(1)) paintBase(forms, parentColor(forms));
    }
    // Cleared after every check, so the typed text is not still there when the panel is shown
    // again.
    Senha->clear();
}
