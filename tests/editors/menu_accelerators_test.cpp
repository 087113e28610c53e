#include "base/message_box.h"
#include "editor_fixture.h"

namespace {

class MenuAccelerators : public EditorFixture {
protected:
    // A mnemonic presses its button as a click the user can see: the button goes down
    // and its click comes a moment later, so the test waits for the panel, never longer
    // than a few seconds. Any message box is answered meanwhile, so none can hold it.
    bool opens(const char* panel) {
        return QTest::qWaitFor([&] { return editors->panel(panel)->isVisible(); }, 3000);
    }
    void alt(Qt::Key key) { QTest::keyClick(window.get(), key, Qt::AltModifier); }
    MessageBoxAnswerer boxes;
};

} // namespace

TEST_F(MenuAccelerators, AltAndTheUnderlinedLetterOpenTheEditors) {
    struct Case {
        Qt::Key letter;
        // A letter that two captions share moves the focus between their buttons,
        // and Enter presses the one that has it.
        const char* sharedBy;
        const char* panel;
        const char* exit;
    };
    const Case cases[] = {
        {Qt::Key_F, nullptr, "PainelFormaFarma", "BitBtn15"},
        {Qt::Key_X, nullptr, "PainelFaixaCap", "BitBtn4"},
        {Qt::Key_P, "BotCorCap", "PainelCorCapsula", "BitBtn9"},     // "Cores das Cá&psula"
        {Qt::Key_P, "BotCapsulas", "PainelTabCapsulas", "BitBtn38"}, // "Tabela de Cá&psulas"
        {Qt::Key_O, nullptr, "PainelConvUnid", "BitBtn32"},
        {Qt::Key_E, nullptr, "PainelUnidades", "BitBtn18"},
        {Qt::Key_G, nullptr, "PainelGrupos", "BitBtn36"},
        {Qt::Key_U, nullptr, "PainelUso", "BitBtn24"},
    };
    for (const Case& c : cases) {
        window->BotSair->setFocus(); // where the user left the keyboard
        alt(c.letter);
        if (c.sharedBy) {
            if (QApplication::focusWidget()->objectName() != c.sharedBy) alt(c.letter);
            ASSERT_EQ(QApplication::focusWidget()->objectName(), c.sharedBy);
            QTest::qWait(300); // longer than a mnemonic's click takes
            EXPECT_FALSE(editors->panel(c.panel)->isVisible())
                << c.panel << ": a shared letter opens nothing";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        ASSERT_TRUE(opens(c.panel)) << c.panel;
        EXPECT_FALSE(menuEnabled()) << c.panel;
        click(c.exit);
        ASSERT_FALSE(editors->panel(c.panel)->isVisible()) << c.panel;
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(MenuAccelerators, AnOpenEditorKeepsTheOthersShut) {
    alt(Qt::Key_F);
    ASSERT_TRUE(opens("PainelFormaFarma"));
    alt(Qt::Key_X);
    alt(Qt::Key_O);
    QTest::qWait(300); // longer than a mnemonic's click takes
    EXPECT_FALSE(editors->panel("PainelFaixaCap")->isVisible());
    EXPECT_FALSE(editors->panel("PainelConvUnid")->isVisible());
    click("BitBtn15");
    EXPECT_TRUE(menuEnabled());
}

TEST_F(MenuAccelerators, WorkAgainOnceAMessageBoxIsClosed) {
    mostraMensagem("Acesso negado"); // answered by the fixture's answerer
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000)) << "the window has the activation back";
    alt(Qt::Key_F);
    EXPECT_TRUE(opens("PainelFormaFarma"));
}
