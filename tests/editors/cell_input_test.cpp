// What number cells and boxes let in, typed or pasted, and what happens to a value the
// row still refuses, through the editors' grids and boxes on a demo database.
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_edit.h"

#include <QClipboard>
#include <QLineEdit>
#include <QLocale>

namespace {

class CellInput : public EditorFixture {
protected:
    // The open cell editor of `grid`, or null.
    static QLineEdit* openLine(DBGrid* grid) {
        for (QLineEdit* line : grid->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible()) return line;
        return nullptr;
    }
    // The locale's separator in place of the "," of a text.
    static QString local(QString text) { return text.replace(',', QLocale().decimalPoint()); }
    static void paste(QWidget* target, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    }
};

} // namespace

// Keys a number column can't hold never reach the cell: letters, a second separator,
// a separator in a whole number, digits beyond the column's size and scale.
TEST_F(CellInput, NumberCellsTakeOnlyWhatTheirColumnHolds) {
    struct Case {
        const char* menu;
        const char* grid;
        bool locked;
        const char* field;
        const char* typed;
        const char* shown; // "," for the locale's separator
    };
    const Case cases[] = {
        {"bitbtn14", "DBGrid8", false, "QDECAPS", "x1a2", "12"},
        {"bitbtn14", "DBGrid8", false, "QDECAPS", "-3,5", "-35"},
        {"bitbtn14", "DBGrid8", false, "QDECAPS", "99999999999999999999", "9999999999"},
        {"BotCapsulas", "DBGrid19", true, "VOLUME", "0,1234567", "0,123456"},
        {"BotCapsulas", "DBGrid19", true, "VOLUME", "1.5,2x", "1,52"},
        {"BotCapsulas", "DBGrid19", true, "VOLUME", "123456789012", "123456789"},
    };
    QString opened;
    for (const Case& c : cases) {
        if (opened != c.menu) {
            if (opened == "bitbtn14") click("btn1"); // cancel and close
            reactivate();
            click(c.menu);
            if (c.locked) unlockWithPassword("QVT507318");
            opened = c.menu;
        }
        DBGrid* g = grid(c.grid);
        g->selectDataColumn(g->dataColumnOf(c.field));
        typeIntoCell(g, c.typed);
        QLineEdit* line = openLine(g);
        ASSERT_NE(line, nullptr) << c.typed;
        EXPECT_EQ(line->text(), local(c.shown)) << c.typed;
        press(g, Qt::Key_Escape); // the cell closes with what it had
    }
}

// A whole number beyond 32 bits: a message naming the column, the cell open again with
// the text, what else was typed into the row kept; corrected, the row is saved.
TEST_F(CellInput, ValueOutOfRangeIsAMessageAndStaysInItsCell) {
    click("bitbtn14");
    DBGrid* packaging = grid("DBGrid8");
    TableSet& set = *DM->TabEmb;
    ASSERT_TRUE(set.RecNo() == 0);
    packaging->selectDataColumn(1);
    typeIntoCell(packaging, "POTE 90 CAPSULAS");
    press(packaging, Qt::Key_Tab);
    packaging->selectDataColumn(3);
    typeIntoCell(packaging, "99999999999");
    MessageBoxAnswerer boxes;
    press(packaging, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openLine(packaging) != nullptr; }));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("'QDECAPS'")) << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.names, QStringList{"MensagemBox"});
    reactivate();
    QLineEdit* line = openLine(packaging);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "9999999999");
    EXPECT_EQ(set.RecNo(), 0);
    EXPECT_EQ(packaging->currentIndex().row(), 0);
    EXPECT_EQ(packaging->currentField(), "QDECAPS");
    EXPECT_EQ(set.FieldByName("DESCRICAO").AsString(), "POTE 90 CAPSULAS");
    EXPECT_EQ(scalar("select DESCRICAO from TABEMB where CODIGO = 1"), "POTE 30 CAPSULAS");

    line->selectAll();
    QTest::keyClicks(line, "90");
    press(packaging, Qt::Key_Down);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(scalar("select DESCRICAO || '|' || QDECAPS from TABEMB where CODIGO = 1"),
              "POTE 90 CAPSULAS|90");
}

// A number box takes what its column holds, typed or pasted.
TEST_F(CellInput, NumberBoxTakesOnlyWhatItsColumnHolds) {
    click("BotFaixaCap");
    auto* minimum = editors->control<DBEdit>("DBEditVolMin");
    ASSERT_NE(minimum, nullptr);
    minimum->setFocus();
    minimum->selectAll();
    QTest::keyClicks(minimum, "abc1,555x");
    EXPECT_EQ(minimum->text(), local("1,55"));
    minimum->selectAll();
    paste(minimum, "12abc");
    EXPECT_EQ(minimum->text(), local("1,55")) << "a paste the column can't hold is refused whole";
    minimum->selectAll();
    paste(minimum, "0.3");
    EXPECT_EQ(minimum->text(), local("0,3"));
}

// Pasted text follows the rules of typed text: the colours' lower case and their
// column's length; numbers as above.
TEST_F(CellInput, PastedTextFollowsTheRulesOfTypedText) {
    click("BotCorCap");
    DBGrid* colours = grid("DBGrid5");
    TableSet& set = *DM->CorCap;
    colours->setFocus();
    press(colours, Qt::Key_Insert);
    colours->selectDataColumn(0);
    typeIntoCell(colours, "A");
    QLineEdit* line = openLine(colours);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    paste(line, "AZUL MARINHO ESCURO DE OUTONO");
    EXPECT_EQ(line->text(), "azul marinho escuro de ou");
    press(colours, Qt::Key_Tab);
    typeIntoCell(colours, "1");
    line = openLine(colours);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    paste(line, "7x");
    EXPECT_EQ(line->text(), "1");
    line->selectAll();
    paste(line, "12");
    press(colours, Qt::Key_Down);
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(scalar("select PRIORIDADE from CORCAP where COR = 'azul marinho escuro de ou'"), "12");
}
