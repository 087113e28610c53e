#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>

// Writes the changes the table sets still hold (the server was away when they were
// posted): one line, "TABLE: reason", for each set whose changes are not stored.
QStringList gravaAlteracoesPendentes();

// The program's one window: the table menu, and above it the login and the editor panels.
class TFormTabelas : public QWidget {
    Q_OBJECT
public:
    explicit TFormTabelas(QWidget* parent = nullptr);

    void FormCreate();
    void DesabilitaMenu();
    void HabilitaMenu();

    QFrame* PainelTabelas = nullptr;
    QPushButton* BotUIXGR = nullptr;
    QPushButton* BotSair = nullptr;
    QPushButton* menuButton(const QString& name) const;
    // Rebuilds the per-milligram conversion table from the per-gram one; the
    // conversion editors provide it, and closing the window runs it in gram mode.
    std::function<void()> CarregaTabelaUIxGR;
    // Stores what the editors still hold unstored before the window closes; false when
    // something could not be stored and the user chose to keep the program open.
    // Without editors, the sets' pending changes are written and what could not be is
    // named.
    std::function<bool()> GravaPendentes;

    // The button that Escape presses, when it is enabled.
    void setCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // The login (login.cpp).
    QFrame* PainelLogin = nullptr;
    QLabel* Panel48 = nullptr;
    QFrame* Bevel10 = nullptr;
    QLabel* Label216 = nullptr;
    QLabel* Label217 = nullptr;
    QLineEdit* EditNome = nullptr;
    QLineEdit* EditSenhaU = nullptr;
    QPushButton* BotOkSenha = nullptr;
    QPushButton* BotCancSenha = nullptr;
    QString UsuarioEstacao; // up to 60 characters
    QString EstacaoAtual;   // up to 2 characters

    void AbreLogin();
    void VerificaLogin();
    QString SelecionaEstacao();

signals:
    // The activation steps have run.
    void activated();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void BotSairClick();
    void pressCancelButton();
    void criaPainelLogin();
    void BotOkSenhaClick();
    void BotCancSenhaClick();

    QList<QPushButton*> menuButtons_;
    QPushButton* cancelButton_ = nullptr;
    bool activationDone_ = false;
    bool menuAwaitsLogin_ = false; // disabled at creation for the login to come
};
