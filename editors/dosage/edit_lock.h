#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <array>

class DBGrid;
class QWidget;

// The edit lock of the five fixed tables: their grids stay read-only, in the colour of
// the panel behind them, until the edit password is typed in PainelSenha.
class EditLock : public QObject {
    Q_OBJECT
public:
    // PainelSenha and its menus become children of `menuPanel`.
    explicit EditLock(QWidget* menuPanel);

    // The grid of lock target 1 to 5 (DBGrid18, DBGrid13, DBGrid17, DBGrid15,
    // DBGrid19); each editor registers its own, which starts locked.
    void setGrid(int target, DBGrid* grid);
    DBGrid* grid(int target) const;

    void setLockTarget(int target) { PainelSenha->setProperty("tag", target); }
    int lockTarget() const { return PainelSenha->property("tag").toInt(); }

    void Editartabela1Click();
    void Logoff1Click();
    void Chave1Click();

    QFrame* PainelSenha = nullptr;
    QLineEdit* Senha = nullptr;
    QMenu* PopupMenu1 = nullptr; // "Editar tabela", "Logoff"
    QMenu* PopupMenu4 = nullptr; // "Chave"

    static void lock(DBGrid* grid);
    static void unlock(DBGrid* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPasswordField();
    void SenhaKeyPress(int key);
    void checkPassword();

    std::array<DBGrid*, 5> grids_{};
};
