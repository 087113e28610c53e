// The window and its editors while the central server is stopped and started again:
// a server of the test's own (a second instance on a port of its own), named in the
// configuration file as a pharmacy names its central server.
#include "app/exception_handler.h"
#include "app/main_window.h"
#include "base/configuration.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/registry/editor_registry.h"
#include "tests/app/message_boxes.h"
#include "tests/app/test_folders.h"
#include "tests/app/window_start.h"
#include "tests/support/firebird_server.h"
#include "tests/support/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <utility>

namespace {

class ServerRestartEditors : public SuiteFiles {
protected:
    void SetUp() override {
        SuiteFiles::SetUp();
        configuracao() = Configuracao();
        writeConfiguration({{"IP DO SERVIDOR CENTRAL.........................:", server.server()}});
        writeFile(driveC() + "/quelvora/SaltaTab.db", "");
        dataModule.DataModuleCreate();
        window = std::make_unique<TFormTabelas>();
        editors = std::make_unique<TableEditors>(*window, editorRegistry());
        ASSERT_TRUE(startWindow(*window));
    }
    void TearDown() override {
        editors.reset();
        window.reset();
    }

    void click(const char* button) {
        QPushButton* target = window->findChild<QPushButton*>(button);
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    bool shown(const char* panel) { return editors->panel(panel)->isVisible(); }
    bool menuEnabled() const { return window->BotSair->isEnabled(); }
    // Changes the colour of the first row of the open colours editor, the row left in edit.
    void typeColour(const QString& colour) {
        DBGrid* grid = editors->grid("DBGrid5");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        DM->CorCap->Edit();
        DM->CorCap->FieldByName("COR").setAsString(colour);
    }
    QStringList colours() { return database.firstColumnAnew("select COR from CORCAP order by COR"); }
    QString message() const { return mensagemServidorSemResposta(server.server()).replace('\r', '\n'); }

    FirebirdServer server;
    TestDatabase database{TestDatabase::Rows::Demo, server.server(), server.suiteDatabaseFile()};
    TDM dataModule;
    std::unique_ptr<TFormTabelas> window;
    std::unique_ptr<TableEditors> editors;
};

TEST_F(ServerRestartEditors, RestartKeepsThePendingChangeAndTheNextActionsWork) {
    click("BotCorCap");
    ASSERT_TRUE(shown("PainelCorCapsula"));
    typeColour("anil");

    server.stop();
    {
        MessageBoxAnswerer boxes;
        click("BitBtn9"); // "Salvar - Fechar": the write-back meets no server
        EXPECT_EQ(boxes.texts, QStringList{message()}) << "told once, and no error report";
    }
    EXPECT_EQ(DM->CorCap->ChangeCount(), 1) << "the change stays pending";
    EXPECT_FALSE(shown("PainelCorCapsula")) << "the editor can be left meanwhile";
    EXPECT_TRUE(menuEnabled());

    server.start();
    // The editor opens again on the rows it holds; saving writes the pending change
    // through a new attachment.
    QElapsedTimer timer;
    {
        MessageBoxAnswerer boxes;
        click("BotCorCap");
        ASSERT_TRUE(shown("PainelCorCapsula"));
        EXPECT_EQ(DM->CorCap->FieldByName("COR").AsString(), "anil");
        timer.start();
        click("BitBtn9");
        std::printf("save after the restart, reattaching: %lld ms\n",
                    static_cast<long long>(timer.elapsed()));
        EXPECT_EQ(boxes.texts, QStringList()) << "nothing to tell once the server answers";
    }
    EXPECT_FALSE(shown("PainelCorCapsula"));
    EXPECT_TRUE(menuEnabled());
    EXPECT_EQ(DM->CorCap->ChangeCount(), 0);
    EXPECT_EQ(colours(), (QStringList{"anil", "branca", "verde", "vermelha"}));

    // Another editor opens, and a restart with no change pending is not even noticed
    // beyond the new attachment.
    server.stop();
    server.start();
    {
        MessageBoxAnswerer boxes;
        click("BotUso");
        EXPECT_TRUE(shown("PainelUso"));
        EXPECT_TRUE(DM->USO->Active());
        click("BitBtn24");
        EXPECT_EQ(boxes.texts, QStringList());
    }
    EXPECT_FALSE(shown("PainelUso"));
}

TEST_F(ServerRestartEditors, WhileTheServerStaysAwayEachActionTellsOnceAndTheProgramCanEnd) {
    click("BotCorCap");
    typeColour("anil");
    server.stop();

    // Each action is one box, however many of its steps meet the absent server.
    for (int attempt = 0; attempt < 2; ++attempt) {
        MessageBoxAnswerer boxes;
        if (attempt > 0) click("BotCorCap"); // opens on the rows it holds
        ASSERT_TRUE(shown("PainelCorCapsula")) << attempt;
        click("BitBtn9");
        EXPECT_EQ(boxes.texts, QStringList{message()}) << attempt;
        EXPECT_FALSE(shown("PainelCorCapsula")) << attempt;
        EXPECT_TRUE(menuEnabled()) << attempt;
    }
    EXPECT_EQ(DM->CorCap->ChangeCount(), 1);
    // Opening other editors: one whose set has to be read from the server, and the forms
    // editor, whose opening starts with a statement of its own.
    for (const auto& [button, panel] :
         {std::pair{"BotUso", "PainelUso"}, std::pair{"BotFormaFarma", "PainelFormaFarma"}}) {
        MessageBoxAnswerer boxes;
        click(button);
        EXPECT_EQ(boxes.texts, QStringList{message()}) << button;
        EXPECT_FALSE(shown(panel)) << "no editor without its rows";
        EXPECT_TRUE(menuEnabled()) << button;
    }
    // Closing names the change that could not be stored, in the one question whether to
    // close all the same: kept open, the change stays pending; closed, it is given up.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        MessageBoxAnswerer boxes(answer);
        EXPECT_EQ(window->close(), answer == QMessageBox::Yes);
        EXPECT_EQ(window->isVisible(), answer == QMessageBox::No);
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("CORCAP: " + servidorSemResposta(server.server())))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("Fechar o programa assim mesmo?"));
        EXPECT_EQ(DM->CorCap->ChangeCount(), 1);
    }
    server.start();
    EXPECT_EQ(colours(), (QStringList{"azul", "branca", "verde", "vermelha"}));
}

TEST_F(ServerRestartEditors, ChangesPendingAtTheEndAreWrittenWhenTheServerIsBack) {
    click("BotCorCap");
    typeColour("anil");
    server.stop();
    {
        MessageBoxAnswerer boxes;
        click("BitBtn9");
    }
    server.start();
    {
        MessageBoxAnswerer boxes;
        window->close();
        EXPECT_EQ(boxes.texts, QStringList());
    }
    EXPECT_EQ(colours(), (QStringList{"anil", "branca", "verde", "vermelha"}));
}

} // namespace
