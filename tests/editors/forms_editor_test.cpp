/*
 * Tests the forms editor over FORMAFAR and its technical-sheet panel. Opening the editor rewrites
 * null and "000" formula types to "Todas", shows a locked grid in Edit state whose last column
 * title comes from the configuration, and the sheet edits the current row's text even while the
 * grid is locked. The sheet's text is capped at 250 stored characters, a line break counting two,
 * and closing the sheet posts the row; a failed post is shown once and the sheet closes anyway.
 * Other tests unlock the grid to edit the formula type through a combo box limited to five
 * characters, and check the layout after a resize.
 */
#include "data/data_source.h"
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_memo.h"

#include <QComboBox>

namespace {

class FormsEditor : public EditorFixture {
protected:
    QFrame* sheet() { return editors->control<QFrame>("PainelFichaTecnica"); }
    DBMemo* sheetText() { return editors->control<DBMemo>("DBFichaTec"); }
};

} // namespace

TEST_F(FormsEditor, OpeningNormalisesOldFormulaTypesAndShowsTheLockedGrid) {
    database.execute("delete from FORMAFAR");
    // The four rows cover each kind of CST: "000", null, an empty text and any other text.
    database.execute("insert into FORMAFAR (FORMAFARMA, CST) values ('CAPSULA', '000')");
    database.execute("insert into FORMAFAR (FORMAFARMA, CST) values ('CREME', null)");
    database.execute("insert into FORMAFAR (FORMAFARMA, CST) values ('GEL', '')");
    database.execute("insert into FORMAFAR (FORMAFARMA, CST) values ('XAROPE', 'Hom')");
    // Set before opening, since the title of the last column is taken when the editor opens.
    configuracao().TituloColunaPreco = "% Lucro";
    click("BotFormaFarma");

    // Opening rewrote the values in the database itself, not just in the grid.
    const auto stored = database.query("select CST from FORMAFAR order by FORMAFARMA");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0][0].toText(), "Todas");
    EXPECT_EQ(stored[1][0].toText(), "Todas");
    EXPECT_EQ(stored[2][0].toText(), "") << "an empty text is kept";
    EXPECT_FALSE(stored[2][0].isNull());
    EXPECT_EQ(stored[3][0].toText(), "Hom");

    DBGrid* forms = grid("DBGrid18");
    // Row 1 is CREME, whose null CST the grid also shows as "Todas".
    EXPECT_EQ(forms->model()->index(1, forms->dataSet()->DS()->columnOf("CST")).data().toString(), "Todas");
    QStringList titles;
    for (int column = 0; column < 7; ++column)
        titles << forms->columnTitle(column);
    EXPECT_EQ(titles, (QStringList{"Forma Farmacêutica", "Tipo de Fórmula", "Validade", "Prior.", "Uso",
                                   "Custo Fixo", "% Lucro"}));
    EXPECT_TRUE(forms->locked());
    EXPECT_EQ(editors->editLock()->lockTarget(), 1);
    // This editor fills the table panel, not the whole window.
    EXPECT_EQ(editors->panel("PainelFormaFarma")->geometry(), window->PainelTabelas->rect());
    EXPECT_FALSE(menuEnabled());
    EXPECT_EQ(QApplication::focusWidget(), forms);
    EXPECT_EQ(forms->dataSet()->State(), TableSetState::Edit);
    EXPECT_EQ(forms->model()->headerData(0, Qt::Vertical).toString(), "I") << "the row indicator";
    EXPECT_EQ(forms->model()->headerData(1, Qt::Vertical).toString(), "");

    // Without the configuration line the title is empty, on the next opening too.
    click("BitBtn15");
    EXPECT_TRUE(menuEnabled());
    // Cleared after closing, so the next opening must read the configuration again and show no
    // title.
    configuracao().TituloColunaPreco.clear();
    click("BotFormaFarma");
    EXPECT_EQ(forms->columnTitle(6), "");
}

TEST_F(FormsEditor, TechnicalSheetEditsTheRowWhileTheGridIsLocked) {
    click("BotFormaFarma");
    ASSERT_TRUE(grid("DBGrid18")->locked());
    // The current row's key, used later to read back exactly that row.
    const QString form = DM->FormaFar->FieldByName("FORMAFARMA").AsString();
    click("BitBtn12");
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->geometry(), QRect(6, 39, 574, 241));
    EXPECT_EQ(QApplication::focusWidget(), sheetText());
    // While the sheet is open its close button is the window's cancel button; afterwards the
    // cancel button is BotSair again.
    EXPECT_EQ(window->cancelButton()->objectName(), "BotFecharFT");

    // Escape in the text undoes what was typed; the sheet stays.
    const QString before = sheetText()->toPlainText();
    QTest::keyClicks(sheetText(), "rascunho");
    QTest::keyClick(sheetText(), Qt::Key_Escape);
    EXPECT_EQ(sheetText()->toPlainText(), before);
    EXPECT_TRUE(sheet()->isVisible());

    sheetText()->selectAll();
    QTest::keyClicks(sheetText(), "Linha um");
    QTest::keyClick(sheetText(), Qt::Key_Return);
    QTest::keyClicks(sheetText(), "Linha dois");
    click("BotFecharFT");
    EXPECT_FALSE(sheet()->isVisible());
    // The two typed lines are stored with a CR LF break between them.
    EXPECT_EQ(scalar("select FICHATECNICA from FORMAFAR where FORMAFARMA = '" + form + "'"),
              "Linha um\r\nLinha dois");
    // After the sheet posts the row, the table set is back in Edit.
    EXPECT_EQ(DM->FormaFar->State(), TableSetState::Edit);
    EXPECT_EQ(QApplication::focusWidget(), grid("DBGrid18"));
    EXPECT_EQ(window->cancelButton(), window->BotSair);

    // Escape outside the text presses "OK".
    click("BitBtn12");
    grid("DBGrid18")->setFocus();
    // Escape from the grid reaches the sheet's cancel button and closes the sheet.
    QTest::keyClick(grid("DBGrid18"), Qt::Key_Escape);
    EXPECT_FALSE(sheet()->isVisible());
}

TEST_F(FormsEditor, TechnicalSheetHoldsTwoHundredAndFiftyCharacters) {
    click("BotFormaFarma");
    click("BitBtn12");
    sheetText()->selectAll();
    QTest::keyClicks(sheetText(), QString(249, 'a'));
    QTest::keyClick(sheetText(), Qt::Key_Return); // a line break is stored as two characters
    QTest::keyClicks(sheetText(), "bc");
    // 249 characters plus two for the break would pass 250, so the break is refused; "b" makes 250
    // and "c" is dropped.
    EXPECT_EQ(sheetText()->toPlainText(), QString(249, 'a') + "b");
    sheetText()->selectAll();
    QTest::keyClicks(sheetText(), QString(251, 'x'));
    // Of 251 typed characters only 250 are kept.
    EXPECT_EQ(sheetText()->toPlainText().size(), 250);
    click("BotFecharFT");
    // char_length on the stored text shows the limit holds in the database too.
    EXPECT_EQ(scalar("select max(char_length(FICHATECNICA)) from FORMAFAR"), "250");
}

TEST_F(FormsEditor, FailedPostsFromTheSheetAreShownOnceAndTheSheetCloses) {
    struct Case {
        const char* name;
        const char* setUp; // run by another program of the suite
        bool emptyTable;
        QStringList shown;
        bool leavingRefused;
    };
    // In the first case the row is deleted after the editor opens, so the post finds nothing; in
    // the second the table starts empty, so the editor works on a new row without FORMAFARMA.
    const Case cases[] = {
        // The row comes back as a new row, which leaving stores again.
        {"row removed by another program",
         "delete from FORMAFAR",
         false,
         {"Record not found or changed by another user"},
         false},
        {"new row without its key", nullptr, true, {"Field 'FORMAFARMA' must have a value"}, true},
    };
    for (const Case& c : cases) {
        if (c.emptyTable) database.execute("delete from FORMAFAR");
        click("BotFormaFarma");
        // Run after opening so the table set still holds a row the database no longer has.
        if (c.setUp) database.execute(c.setUp);
        click("BitBtn12");
        QTest::keyClicks(sheetText(), "nova ficha");
        MessageBoxAnswerer boxes;
        click("BotFecharFT");
        // Exactly one message per close, not one from the sheet and another from leaving it.
        EXPECT_EQ(boxes.texts, c.shown) << c.name;
        EXPECT_FALSE(sheet()->isVisible()) << c.name;
        // The failed post leaves the editor open, so the menu stays disabled.
        EXPECT_FALSE(menuEnabled()) << c.name;
        reactivate();
        // Leaving fails the same way and keeps the editor open, or stores the row.
        click("BitBtn15");
        EXPECT_EQ(editors->panel("PainelFormaFarma")->isVisible(), c.leavingRefused) << c.name;
        if (!c.leavingRefused) {
            // The count of one shows the sheet text was stored in a single row.
            EXPECT_EQ(scalar("select count(*) from FORMAFAR where FICHATECNICA like '%nova ficha%'"), "1");
        }
        reactivate();
        DM->FormaFar->Close(); // drops what could not be written
        // The menu is enabled by hand because in the refused case the editor was never left.
        window->HabilitaMenu();
    }
}

TEST_F(FormsEditor, FormulaTypeOffersTheListAndTakesOtherTextUpToFiveCharacters) {
    click("BotFormaFarma");
    // The grid opens locked, and the password unlocks it for editing.
    unlockWithPassword("QVT507318");
    DBGrid* forms = grid("DBGrid18");
    const QString form = DM->FormaFar->FieldByName("FORMAFARMA").AsString();
    forms->selectDataColumn(1);
    press(forms, Qt::Key_F2);
    QWidget* focus = QApplication::focusWidget();
    // Focus may land on the combo box or on a child of it, so the box is taken from the focus or
    // its parent.
    auto* box = qobject_cast<QComboBox*>(focus) ? qobject_cast<QComboBox*>(focus)
                                                : qobject_cast<QComboBox*>(focus->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 11);
    EXPECT_EQ(box->itemText(4), "Todas");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "Fl/FiXYZ"); // keys go to the box's line edit
    // Only five characters are accepted, so "XYZ" is dropped.
    EXPECT_EQ(box->currentText(), "Fl/Fi");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the cell editor stores its text after the key
    EXPECT_EQ(DM->FormaFar->FieldByName("CST").AsString(), "Fl/Fi");
    click("BitBtn15");
    EXPECT_EQ(scalar("select CST from FORMAFAR where FORMAFARMA = '" + form + "'"), "Fl/Fi");
    EXPECT_TRUE(forms->locked()) << "relocked after saving";
}

TEST_F(FormsEditor, EnlargingTheWindowStretchesTheGridAndKeepsTheButtonsAtTheBottom) {
    click("BotFormaFarma");
    window->resize(1000, 760);
    QFrame* panel = editors->panel("PainelFormaFarma");
    ASSERT_EQ(panel->height(), window->PainelTabelas->height());
    for (const char* name : {"BitBtn12", "BitBtn15"})
        EXPECT_EQ(editors->control<QPushButton>(name)->y(), panel->height() - 39) << name;
    EXPECT_EQ(grid("DBGrid18")->height(), panel->height() - 82);
}
