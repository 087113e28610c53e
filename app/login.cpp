// The login panel of the main window and the choice of the user's work station.
#include "main_window.h"

#include "base/ascii_case.h"
#include "base/configuration.h"
#include "base/cp1252.h"
#include "base/message_box.h"
#include "data/data_module.h"
#include "exception_handler.h"
#include "looks.h"
#include "scramble.h"
#include "windows_user.h"

#include <QDir>
#include <QKeyEvent>

namespace {

// Both the main Return key and the keypad Enter key count; any other event type, including a key
// release, gives false.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Builds the panel hidden, at fixed pixel positions; AbreLogin shows it. The two edits route their
// events through this window's eventFilter, and the tab chain runs name, password, OK, Cancel.
void TFormTabelas::criaPainelLogin() {
    PainelLogin = new QFrame(this);
    PainelLogin->setObjectName("PainelLogin");
    PainelLogin->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PainelLogin->setAutoFillBackground(true);
    PainelLogin->setGeometry(224, 157, 331, 130);
    PainelLogin->hide();

    Panel48 = titleStrip(PainelLogin, "Identificação do Usuário");
    Panel48->setObjectName("Panel48");

    Bevel10 = new QFrame(PainelLogin);
    Bevel10->setObjectName("Bevel10");
    Bevel10->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel10->setGeometry(8, 33, 234, 89);

    Label216 = new QLabel("Nome", PainelLogin);
    Label216->setObjectName("Label216");
    // Fixed sizes: measuring the text would load the fonts at start-up.
    Label216->setGeometry(18, 51, 44, 16);
    Label217 = new QLabel("Senha", PainelLogin);
    Label217->setObjectName("Label217");
    Label217->setGeometry(17, 82, 44, 16);
    for (QLabel* label : {Label216, Label217}) {
        label->setFont(arialFont(13, true));
        setPaletteColor(label, QPalette::WindowText, Qt::black);
    }

    EditNome = new QLineEdit(PainelLogin);
    EditNome->setObjectName("EditNome");
    EditNome->setGeometry(63, 48, 166, 26);
    EditSenhaU = new QLineEdit(PainelLogin);
    EditSenhaU->setObjectName("EditSenhaU");
    EditSenhaU->setGeometry(63, 80, 73, 26);
    EditSenhaU->setEchoMode(QLineEdit::Password);
    EditSenhaU->setStyleSheet("lineedit-password-character: 35"); // "#"
    for (QLineEdit* edit : {EditNome, EditSenhaU}) {
        edit->setFont(arialFont(16, false));
        // The window filters these edits, so Enter and leaving the name box are handled in
        // eventFilter before the edit sees them.
        edit->installEventFilter(this);
    }

    BotOkSenha = new QPushButton("OK", PainelLogin);
    BotOkSenha->setObjectName("BotOkSenha");
    BotOkSenha->setGeometry(250, 47, 69, 25);
    setPaletteColor(BotOkSenha, QPalette::ButtonText, QColor(0, 0, 128));
    BotCancSenha = new QPushButton("Cancela", PainelLogin);
    BotCancSenha->setObjectName("BotCancSenha");
    BotCancSenha->setGeometry(250, 76, 69, 25);
    setPaletteColor(BotCancSenha, QPalette::ButtonText, QColor(255, 0, 0));
    for (QPushButton* button : {BotOkSenha, BotCancSenha})
        button->setFont(arialFont(13, true));
    connect(BotOkSenha, &QPushButton::clicked, this, &TFormTabelas::BotOkSenhaClick);
    connect(BotCancSenha, &QPushButton::clicked, this, &TFormTabelas::BotCancSenhaClick);

    setTabOrder(EditNome, EditSenhaU);
    setTabOrder(EditSenhaU, BotOkSenha);
    setTabOrder(BotOkSenha, BotCancSenha);
}

bool TFormTabelas::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the Enter, so it neither reaches the edit nor bubbles up to
    // keyPressEvent, where it would press a default button.
    if (watched == EditNome && isEnter(event)) { // EditNomeKeyPress
        EditSenhaU->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == EditNome && event->type() == QEvent::FocusOut) // EditNomeExit
        EditNome->setText(upperCaseAscii(EditNome->text()));
    if (watched == EditSenhaU && isEnter(event)) { // EditSenhaUKeyPress
        // Runs under protegido so nothing thrown leaves the event filter; database errors go to
        // tratarExcecao instead.
        protegido([this] { VerificaLogin(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTabelas::AbreLogin() {
    // Built on first use: its edit boxes would load the fonts, and with the skip
    // marker no login opens at all.
    if (!PainelLogin) criaPainelLogin();
    // Prefills the name with NomeUsuarioWindows() cut to the 60 characters UsuarioEstacao holds;
    // the password box starts empty at every opening.
    UsuarioEstacao = NomeUsuarioWindows().left(60);
    EditNome->setText(UsuarioEstacao);
    EditSenhaU->clear();
    PainelLogin->setGeometry(224, 157, 331, 130);
    PainelLogin->show();
    PainelLogin->raise();
    if (EditNome->isEnabled() && EditNome->isVisible()) EditNome->setFocus();
    // From here Escape presses Cancela, which hides the panel and closes the window; a successful
    // login hands Escape back to BotSair.
    setCancelButton(BotCancSenha);
}

void TFormTabelas::BotOkSenhaClick() {
    protegido([this] { VerificaLogin(); });
}

void TFormTabelas::BotCancSenhaClick() {
    PainelLogin->hide();
    close();
}

namespace {

// A name typed by the user goes into the station statement as a quoted literal; a
// quote inside it is doubled so the name can neither end the literal nor change the
// statement.
QString quotedLiteral(const QString& text) {
    // Example: the name A'B becomes 'A''B', which the server reads back as the single name A'B.
    QString doubled = text;
    doubled.replace('\'', "''");
    return '\'' + doubled + '\'';
}

QString naoAutorizado(const QString& nome) {
    return "Usuário " + nome + " não autorizado";
}

// The access rule: character 20 of the access text is the first letter of the name
// plus 21, in the suite's code page.
bool mayUseThisProgram(const QString& acesso, const QString& loginName) {
    // Both texts go to the code page first, so the test compares bytes. For the name ANA, 'A' is
    // 65, so byte 19 of the access text must be 86. The % 256 wraps: a first byte of 250 expects
    // 15. An access text under 20 bytes, or an empty name, is refused.
    const QByteArray access = toCp1252(acesso);
    const QByteArray name = toCp1252(loginName);
    if (access.size() < 20 || name.isEmpty()) return false;
    const auto expected = static_cast<unsigned char>((static_cast<unsigned char>(name[0]) + 21) % 256);
    return static_cast<unsigned char>(access[19]) == expected;
}

} // namespace

void TFormTabelas::VerificaLogin() {
    QDir().mkpath(configuracao().PastaPrograma + "LOG"); // a failure is of no consequence here
    if (EditNome->text().isEmpty()) {
        mostraMensagem("Não foi informado o Nome do Usuário.");
        EditNome->setFocus();
        return;
    }
    // Every check reads the users afresh, and leaves the set closed however it ends,
    // so that no attempt sees the rows an earlier one read.
    TableSet& usuarios = *DM->Usuarios;
    struct ClosedAfterwards {
        TableSet& set;
        ~ClosedAfterwards() { set.Close(); }
    } closedAfterwards{usuarios};
    usuarios.Close();
    usuarios.Open();
    const QString loginName = upperCaseAscii(EditNome->text());
    // The lookup key is the uppercased name passed through EmbaralhaTexto, so the table's keys
    // hold names in that form. An unknown name gets the same message as a refused access.
    if (!usuarios.FindKey({Value(EmbaralhaTexto(loginName))})) {
        mostraMensagem(naoAutorizado(EditNome->text()));
        EditNome->setFocus();
        return;
    }
    // The typed password is uppercased and scrambled the same way, then compared with only the
    // first 20 characters of SENHA. A mismatch keeps the panel open, with the focus on the
    // password.
    if (EmbaralhaTexto(upperCaseAscii(EditSenhaU->text())) !=
        usuarios.FieldByName("SENHA").AsString().left(20)) {
        mostraMensagem("Senha incorreta. Tente novamente.");
        EditSenhaU->setFocus();
        return;
    }
    const QString acesso = usuarios.FieldByName("ACESSO").AsString().left(50);
    usuarios.Close();
    if (!mayUseThisProgram(acesso, loginName)) {
        mostraMensagem(naoAutorizado(EditNome->text()));
        EditNome->setFocus();
        return;
    }

    // On success the panel hides and is emptied, Escape goes back to the exit button, and the menu
    // becomes usable before the station is chosen.
    PainelLogin->hide();
    EditNome->clear();
    EditSenhaU->clear();
    setCancelButton(BotSair);
    HabilitaMenu();

    UsuarioEstacao = loginName.left(60);
    // An empty result, from no matching station or from an empty DATBASNAM, closes the window. An
    // exception from SelecionaEstacao skips this and reaches the caller's protegido, with the menu
    // already enabled.
    if (SelecionaEstacao().isEmpty()) {
        mostraMensagem("Não foi identificada uma área de trabalho para o usuáro " + loginName);
        close();
    }
}

QString TFormTabelas::SelecionaEstacao() {
    // Cleared first, so a failed selection leaves no earlier station behind.
    EstacaoAtual.clear();
    QString result;
    TableSet& estacoes = *DM->Estacoes;
    estacoes.Close();
    // The server filters case-insensitively with upper(); the row is still checked below in ASCII
    // uppercase, and only the first row is used.
    estacoes.SQLDS.CommandText =
        "Select ESTACAO, DATBASNAM, TIPO, ATCAIXA, ESVAZIAR, EMUSO, CAMINHOREQUISICAO, CAMINHOOM, "
        "CAMINHOECF, "
        "CAMINHOSEQUENCIAL1, CAMINHO2, ROTULO1, ROTULO2, ROTULO3, ROTULO4, ROTULO5, ROTULO6, USUARIO from "
        "ESTACOES where upper(USUARIO) = " +
        quotedLiteral(upperCaseAscii(UsuarioEstacao));
    estacoes.Open();
    estacoes.First();
    const QString usuario = upperCaseAscii(UsuarioEstacao);
    if (!estacoes.IsEmpty() && upperCaseAscii(estacoes.FieldByName("USUARIO").AsString()) == usuario) {
        EstacaoAtual = estacoes.FieldByName("ESTACAO").AsString().left(2);
        result = estacoes.FieldByName("DATBASNAM").AsString();
        setWindowTitle("  QUELVORA  Usuário: \"" + UsuarioEstacao + "\"   Estação: " + EstacaoAtual);
        const QDateTime now = QDateTime::currentDateTime();
        // Claims the station: EMUSO becomes S, and ATCAIXA gets the current time as dd/MM/yy
        // HH:mm:ss.
        estacoes.Edit();
        estacoes.FieldByName("EMUSO").setAsString("S");
        estacoes.FieldByName("ATCAIXA").setAsString("Ultima atividade: " + now.toString("dd/MM/yy HH:mm:ss"));
        estacoes.Post();
        // A positive result counts rejected changes: the set is closed and the first reason is
        // thrown as TableSetError, which reaches the protegido of whoever called the login check.
        if (estacoes.ApplyUpdates() > 0) {
            const QString why = estacoes.PendingErrors().value(0);
            estacoes.Close();
            throw TableSetError(why);
        }
    } else {
        const QString qm = "\"";
        mostraMensagem(
            "Não foi possível selecionar uma área de trabalho para o usuário " + qm + UsuarioEstacao + qm +
            ". \r\rCausas prováveis: \r\r  1) Na tabela " + qm + "Estacoes.db" + qm +
            " não foi incluída uma estação para o usuário " + qm + UsuarioEstacao + qm +
            ".\r     Obs: Criar também a área de trabalho física (pasta C:\\Quelvora\\InterfacXX) para "
            "este usuário.\r  --> Favor contactar o suporte técnico da QUELVORA SISTEMAS <--");
    }
    estacoes.Close();
    return result;
}
