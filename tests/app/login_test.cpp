/*
 * Drives the login panel of the main window the way a user does, against a demo database. Before
 * each test the fixture resets the configuration, points the data module's connection at that
 * database and starts a fresh window, so no test sees another's rows or state. logIn types into
 * the two boxes and returns the texts of the message boxes shown along the way; the tests compare
 * those texts, the visible panels, the focus and the rows of ESTACOES and USUARIOS. The cases
 * cover success, each kind of refusal, stations with and without a database name, quotes in names,
 * a name whose scrambled form begins with another's, and fresh reads of the user set.
 */
#include "app/main_window.h"
#include "app/scramble.h"
#include "base/configuration.h"
#include "data/data_module.h"
#include "message_boxes.h"
#include "test_folders.h"
#include "tests/support/test_database.h"
#include "window_start.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

class Login : public SuiteFiles {
protected:
    void SetUp() override {
        SuiteFiles::SetUp();
        configuracao() = Configuracao();
        // The connection is pointed at the test database before the window exists, so the window
        // reads the test rows from its start.
        database.pointAt(dataModule.SQLConnection1);
        window = std::make_unique<TFormTabelas>();
        ASSERT_TRUE(startWindow(*window));
    }
    void TearDown() override {
        // The window is destroyed first, while the data module and database members it may use are
        // still alive.
        window.reset();
        SuiteFiles::TearDown();
    }

    // Types a name, Enter, a password and Enter, as a user does.
    QStringList logIn(const QString& name, const QString& password) {
        // Collects the text of each message box shown while it lives, so each call reports only
        // its own boxes.
        MessageBoxAnswerer boxes;
        // Without this the window stays inactive after the previous call's message box, and the
        // typed keys would not reach it.
        window->activateWindow(); // offscreen does not hand it back after a message box
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->EditNome->setFocus();
        window->EditNome->clear();
        QTest::keyClicks(window->EditNome, name);
        QTest::keyClick(window->EditNome, Qt::Key_Return);
        window->EditSenhaU->clear();
        QTest::keyClicks(window->EditSenhaU, password);
        QTest::keyClick(window->EditSenhaU, Qt::Key_Return);
        return boxes.texts;
    }

    // A user row as the suite stores it: name and password scrambled.
    void addUser(const QString& name, const QString& password, const QString& access) {
        // Stored scrambled, as the suite's other rows are; a plain name would never match.
        database.execute("insert into USUARIOS (USUARIO, SENHA, ACESSO) values (?, ?, ?)",
                         {EmbaralhaTexto(name), EmbaralhaTexto(password), access});
    }
    // Twenty characters: nineteen 'S' and then the first letter moved up by 21. For 'A' (65) that
    // is 'V' (86). The JOAO case below relies on shorter access text being refused.
    static QString accessFor(char firstLetter) { return QString(19, 'S') + QChar(firstLetter + 21); }

    // Both buttons are checked, because the menu counts as enabled only when each of them is.
    bool menuEnabled() const { return window->BotSair->isEnabled() && window->BotUIXGR->isEnabled(); }

    TestDatabase database{TestDatabase::Rows::Demo};
    TDM dataModule;
    std::unique_ptr<TFormTabelas> window;
};

} // namespace

TEST_F(Login, OpensWithTheAccountNameAndTheMenuDisabled) {
    EXPECT_TRUE(window->PainelLogin->isVisible());
    EXPECT_EQ(window->PainelLogin->geometry(), QRect(224, 157, 331, 130));
    EXPECT_FALSE(window->EditNome->text().isEmpty());
    EXPECT_TRUE(window->EditSenhaU->text().isEmpty());
    EXPECT_EQ(window->EditSenhaU->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(menuEnabled());
    EXPECT_EQ(window->cancelButton(), window->BotCancSenha);
}

TEST_F(Login, LowerCaseNameLogsInAndMarksTheStation) {
    const QStringList boxes = logIn("demo", "1234");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(window->PainelLogin->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_TRUE(window->EditNome->text().isEmpty());
    EXPECT_EQ(window->cancelButton(), window->BotSair);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("  QUELVORA  Usuário: \"DEMO\"   Estação: 01"));

    // A successful login marks its station in use and stamps its last activity with date and time.
    const auto rows = database.query("select EMUSO, ATCAIXA from ESTACOES where ESTACAO = '01'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toText(), "S");
    EXPECT_TRUE(QRegularExpression("^Ultima atividade: \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(rows[0][1].toText())
                    .hasMatch())
        << rows[0][1].toText().toStdString();
}

TEST_F(Login, RefusalsKeepTheLoginOpen) {
    addUser("ANA", "AB12", accessFor('A'));
    struct Case {
        const char* name;
        const char* password;
        const char* message;
        const char* focus;
    };
    // Each case names the one message expected and the box that must hold the focus afterwards.
    // The last case shows that a wrong password for an existing user is reported as a wrong
    // password, not as an unknown user.
    const Case cases[] = {
        {"", "1234", "Não foi informado o Nome do Usuário.", "EditNome"},
        {"NINGUEM", "1234", "Usuário NINGUEM não autorizado", "EditNome"},
        {"DEMO", "9999", "Senha incorreta. Tente novamente.", "EditSenhaU"},
        {"JOAO", "1111", "Usuário JOAO não autorizado", "EditNome"}, // access text shorter than 20
        {"ABCDEFGHIJKLMNOP", "1234", "Usuário ABCDEFGHIJKLMNOP não autorizado", "EditNome"}, // 16 characters
        {"ana", "ab1", "Senha incorreta. Tente novamente.", "EditSenhaU"},
    };
    for (const Case& c : cases) {
        const QStringList boxes = logIn(QString::fromUtf8(c.name), c.password);
        ASSERT_EQ(boxes.size(), 1) << c.name;
        EXPECT_EQ(boxes[0], QString::fromUtf8(c.message));
        EXPECT_TRUE(window->PainelLogin->isVisible()) << c.name;
        EXPECT_FALSE(menuEnabled()) << c.name;
        // The name comes back upper-cased because Enter in the name box upper-cases it before the
        // check.
        EXPECT_EQ(window->EditNome->text(), QString(c.name).toUpper()) << "the typed name stays, upper-cased";
        EXPECT_EQ(window->EditSenhaU->text(), c.password) << "the typed password stays";
        // The window is not active after a message box offscreen; its focus widget still tells.
        EXPECT_EQ(window->focusWidget() ? window->focusWidget()->objectName() : "", c.focus) << c.name;
    }
    // Passwords are upper-cased before they are scrambled.
    EXPECT_TRUE(logIn("ana", "ab12").size() == 2)
        << "ANA has no station: two messages, then the program closes";
}

// With no station for MARIA there are two boxes: a seven-line explanation (six line ends), then a
// closing notice, after which the window closes.
TEST_F(Login, UserWithoutStationIsToldSoAndTheProgramCloses) {
    const QStringList boxes = logIn("maria", "4321");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(
        "Não foi possível selecionar uma área de trabalho para o usuário \"MARIA\". \n\nCausas prováveis: ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith("--> Favor contactar o suporte técnico da QUELVORA SISTEMAS <--"));
    EXPECT_EQ(boxes[0].count('\n'), 6);
    EXPECT_EQ(boxes[1], QString::fromUtf8("Não foi identificada uma área de trabalho para o usuáro MARIA"));
    EXPECT_FALSE(window->isVisible());
}

// The station is marked in use before the missing database name is noticed, and the mark is kept
// even though the login fails.
TEST_F(Login, StationWithoutDatabaseNameIsMarkedButCountsAsNone) {
    database.execute("update ESTACOES set DATBASNAM = null where ESTACAO = '01'");
    const QStringList boxes = logIn("DEMO", "1234");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromUtf8("Não foi identificada uma área de trabalho para o usuáro DEMO"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(database.query("select EMUSO from ESTACOES where ESTACAO = '01'")[0][0].toText(), "S");
}

TEST_F(Login, NameWithAQuoteNeitherBreaksNorChangesTheStationStatement) {
    addUser("O'BRIEN", "77", accessFor('O'));
    // The quote is doubled inside the SQL literal here; the login must still find station 07 for
    // O'BRIEN.
    database.execute("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO) values ('07', 'X', 'O''Brien')");
    EXPECT_TRUE(logIn("o'brien", "77").isEmpty());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("  QUELVORA  Usuário: \"O'BRIEN\"   Estação: 07"));

    MessageBoxAnswerer boxes;
    // A text built to match every row if pasted into a statement; getting back "" with one box
    // shows it is compared as a whole value.
    window->UsuarioEstacao = "X' or ''='";
    EXPECT_EQ(window->SelecionaEstacao(), "");
    EXPECT_EQ(boxes.texts.size(), 1) << "no station matches the whole text";
    // The only station in use is still 07 from the login above.
    EXPECT_EQ(database.query("select count(*) from ESTACOES where EMUSO = 'S'")[0][0].toText(), "1");
}

TEST_F(Login, EnterInTheNameBoxMovesToThePasswordAndUpperCasesTheName) {
    window->EditNome->setFocus();
    window->EditNome->clear();
    QTest::keyClicks(window->EditNome, "demo");
    QTest::keyClick(window->EditNome, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->EditSenhaU);
    EXPECT_EQ(window->EditNome->text(), "DEMO");
}

TEST_F(Login, EscapeEndsTheProgram) {
    QTest::keyClick(window->EditNome, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Login, LongerNameWhoseTailIsAStoredUserIsRefusedAndMarksNoStation) {
    // The scrambled form of the longer name begins with the whole scrambled form of the
    // stored one; cut to the column it would find that user.
    addUser("ABCDEFGHIJKLMNO", "12", accessFor('A'));
    database.execute("insert into ESTACOES (ESTACAO, DATBASNAM, USUARIO, EMUSO) values ('09', 'X', "
                     "'ABCDEFGHIJKLMNO', 'N')");
    // The setup is valid only if the scrambled long name really begins with the scrambled short
    // one; otherwise the test proves nothing.
    ASSERT_TRUE(EmbaralhaTexto("AABCDEFGHIJKLMNO").startsWith(EmbaralhaTexto("ABCDEFGHIJKLMNO")));
    const QStringList boxes = logIn("AABCDEFGHIJKLMNO", "12");
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("Usuário AABCDEFGHIJKLMNO não autorizado")});
    EXPECT_TRUE(window->PainelLogin->isVisible());
    EXPECT_FALSE(menuEnabled());
    // The refused name must leave station 09 as it was.
    EXPECT_EQ(database.query("select EMUSO from ESTACOES where ESTACAO = '09'")[0][0].toText(), "N");

    // The stored user himself still logs in and takes his station.
    EXPECT_TRUE(logIn("abcdefghijklmno", "12").isEmpty());
    EXPECT_EQ(database.query("select EMUSO from ESTACOES where ESTACAO = '09'")[0][0].toText(), "S");
}

TEST_F(Login, EveryCheckReadsTheUsersAfresh) {
    // Left open by someone else: the check still sees a user added since.
    DM->Usuarios->Open();
    addUser("ANA", "AB12", accessFor('A'));
    EXPECT_EQ(logIn("ana", "wrong"), QStringList{"Senha incorreta. Tente novamente."});
    // The check closes the set when it is done.
    EXPECT_FALSE(DM->Usuarios->Active());

    // A check that fails half-way leaves the set closed, so the next one reads anew.
    const QString statement = DM->Usuarios->SQLDS.CommandText;
    // A statement without SENHA makes the check fail part way through.
    DM->Usuarios->SQLDS.CommandText = "select USUARIO, ACESSO from USUARIOS order by USUARIO";
    window->EditNome->setText("ANA");
    window->EditSenhaU->setText("AB12");
    {
        MessageBoxAnswerer boxes;                             // a stale set would refuse the name
        EXPECT_THROW(window->VerificaLogin(), TableSetError); // no SENHA column
    }
    // The set is closed even after the exception, so the restored statement and BIA are read on
    // the next login.
    EXPECT_FALSE(DM->Usuarios->Active());
    DM->Usuarios->SQLDS.CommandText = statement;
    addUser("BIA", "77", accessFor('B'));
    EXPECT_EQ(logIn("bia", "wrong"), QStringList{"Senha incorreta. Tente novamente."});
}
