// What the database refuses, through the editors' grids, boxes and navigators on a demo
// database: one message with the reason, the grid on the refused row and column, the
// change kept for the user to correct or drop, and the other rows still saved.
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_navigator.h"

#include <QItemSelectionModel>

namespace {

class RefusedChanges : public EditorFixture {
protected:
    // The row the set is on is the one the grid shows current and highlighted.
    static void expectOnTheSetsRow(DBGrid* grid, const char* field, const char* name) {
        TableSet& set = *grid->dataSet();
        QApplication::processEvents();
        EXPECT_EQ(grid->currentIndex().row(), set.RecNo()) << name;
        EXPECT_EQ(grid->currentField(), field) << name;
        const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
        EXPECT_EQ(selected.size(), 1) << name;
        if (!selected.isEmpty()) {
            EXPECT_EQ(selected[0].row(), set.RecNo()) << name;
        }
    }
    // The forms editor unlocked, a new row with `form` typed, not yet posted.
    DBGrid* newFormTyped(const char* form) {
        click("BotFormaFarma");
        unlockWithPassword("QVT507318");
        DBGrid* forms = grid("DBGrid18");
        forms->setFocus();
        press(forms, Qt::Key_Insert);
        forms->selectDataColumn(0);
        typeIntoCell(forms, form);
        return forms;
    }
    static void expectOnlyMessages(const MessageBoxAnswerer& boxes, const QStringList& texts,
                                   const char* name) {
        EXPECT_EQ(boxes.texts.size(), texts.size()) << name << ": " << boxes.texts.join(" / ").toStdString();
        for (qsizetype i = 0; i < std::min(boxes.texts.size(), texts.size()); ++i)
            EXPECT_TRUE(boxes.texts[i].contains(texts[i])) << name << ": " << boxes.texts[i].toStdString();
        for (const QString& box : boxes.names)
            EXPECT_EQ(box, "MensagemBox") << name << ": shown as a message, not as a fault";
    }
};

} // namespace

// A new row whose key the table already holds, in each editor that adds rows in a grid:
// the message, the row back in insertion with what was typed, Escape drops it, and
// the editor can be left.
TEST_F(RefusedChanges, DuplicateKeyOfANewRowIsShownKeptAndDroppedByEscape) {
    struct Case {
        const char* menu;
        const char* grid;
        bool locked;
        const char* field;
        const char* typed;
        const char* exit;
        const char* count; // rows of the key in the database
    };
    const Case cases[] = {
        {"BotFormaFarma", "DBGrid18", true, "FORMAFARMA", "CREME", "BitBtn15",
         "select count(*) from FORMAFAR where FORMAFARMA = 'CREME'"},
        {"BotCapsulas", "DBGrid19", true, "VOLUME", "0,17", "BitBtn38",
         "select count(*) from CAPSULAS where VOLUME = 0.17"},
        {"BotListas", "DBGrid2", false, "LISTA", "B1", "BitBtn5",
         "select count(*) from LISTAS where LISTA = 'B1'"},
    };
    for (const Case& c : cases) {
        reactivate();
        click(c.menu);
        if (c.locked) unlockWithPassword("QVT507318");
        DBGrid* g = grid(c.grid);
        TableSet& set = *g->dataSet();
        const int rows = set.RecordCount();
        g->setFocus();
        press(g, Qt::Key_Insert);
        g->selectDataColumn(g->dataColumnOf(c.field));
        typeIntoCell(g, c.typed);
        {
            MessageBoxAnswerer boxes;
            press(g, Qt::Key_Down); // leaving the row posts it
            expectOnlyMessages(boxes, {"violation of PRIMARY or UNIQUE KEY constraint"}, c.menu);
        }
        reactivate();
        EXPECT_EQ(set.State(), TableSetState::Insert) << c.menu;
        EXPECT_EQ(set.ChangeCount(), 0) << c.menu << ": nothing left to send again";
        EXPECT_EQ(set.RecordCount(), rows + 1) << c.menu;
        EXPECT_EQ(g->model()->headerData(set.RecNo(), Qt::Vertical).toString(), "*") << c.menu;
        EXPECT_FALSE(set.FieldByName(c.field).AsString().isEmpty()) << c.menu;
        expectOnTheSetsRow(g, c.field, c.menu);
        EXPECT_EQ(scalar(c.count), "1") << c.menu;

        // Escape drops the refused row; the editor is left without a word.
        g->setFocus();
        press(g, Qt::Key_Escape);
        EXPECT_EQ(set.RecordCount(), rows) << c.menu;
        MessageBoxAnswerer none;
        click(c.exit);
        EXPECT_TRUE(none.texts.isEmpty()) << c.menu << ": " << none.texts.join(" / ").toStdString();
        EXPECT_TRUE(menuEnabled()) << c.menu;
        EXPECT_EQ(scalar(c.count), "1") << c.menu;
    }
}

// Corrected after the refusal, the same row is saved; the refusal is not sent again
// with the next change of another row.
TEST_F(RefusedChanges, RefusedRowCorrectedIsSavedAndOtherRowsSaveAlone) {
    DBGrid* forms = newFormTyped("CREME");
    TableSet& set = *DM->FormaFar;
    MessageBoxAnswerer boxes;
    press(forms, Qt::Key_Down);
    reactivate();
    ASSERT_EQ(set.State(), TableSetState::Insert);
    typeIntoCell(forms, "CREME FACIAL");
    press(forms, Qt::Key_Down);
    expectOnlyMessages(boxes, {"violation of PRIMARY or UNIQUE KEY constraint"}, "corrected");
    EXPECT_EQ(rows("select FORMAFARMA from FORMAFAR where FORMAFARMA like 'CREME%' order by 1"),
              (QStringList{"CREME", "CREME FACIAL"}));

    // A refused change of a stored row comes back in edit; another row's change is
    // then saved by itself once the first is dropped.
    ASSERT_TRUE(set.FindKey({Value("XAROPE")}));
    forms->selectDataColumn(0);
    typeIntoCell(forms, "FLORAL");
    press(forms, Qt::Key_Up);
    reactivate();
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(set.State(), TableSetState::Edit);
    EXPECT_EQ(set.FieldByName("FORMAFARMA").AsString(), "FLORAL");
    EXPECT_EQ(rows("select VALIDADE from FORMAFAR where FORMAFARMA = 'XAROPE'"), QStringList{"30 DIAS"});
    expectOnTheSetsRow(forms, "FORMAFARMA", "changed row");
    press(forms, Qt::Key_Escape);
    EXPECT_EQ(set.FieldByName("FORMAFARMA").AsString(), "XAROPE");
    ASSERT_TRUE(set.FindKey({Value("GLOBULOS")}));
    forms->selectDataColumn(forms->dataColumnOf("VALIDADE"));
    typeIntoCell(forms, "400 DIAS");
    press(forms, Qt::Key_Up);
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(scalar("select VALIDADE from FORMAFAR where FORMAFARMA = 'GLOBULOS'"), "400 DIAS");
    EXPECT_EQ(scalar("select count(*) from FORMAFAR where FORMAFARMA = 'XAROPE'"), "1");
}

// A packaging row without its code: the message of the required column, the grid on
// that column, the navigator's Cancel drops the row.
TEST_F(RefusedChanges, RequiredColumnLeftEmptyIsAMessageAndTheRowCanBeCancelled) {
    click("bitbtn14");
    DBGrid* packaging = grid("DBGrid8");
    TableSet& set = *DM->TabEmb;
    const int rows = set.RecordCount();
    packaging->setFocus();
    press(packaging, Qt::Key_Insert);
    packaging->selectDataColumn(2);
    typeIntoCell(packaging, "1");
    MessageBoxAnswerer boxes;
    press(packaging, Qt::Key_Down);
    expectOnlyMessages(boxes, {"Field 'CODIGO' must have a value"}, "required");
    reactivate();
    EXPECT_EQ(set.State(), TableSetState::Insert);
    expectOnTheSetsRow(packaging, "CODIGO", "required");
    press(packaging, Qt::Key_Escape);
    EXPECT_EQ(set.RecordCount(), rows);
    EXPECT_EQ(scalar("select count(*) from TABEMB where CODIGO is null"), "0");
}

// Another station changed or deleted the row meanwhile: the message, the row read
// again, the user's change kept on it in edit.
TEST_F(RefusedChanges, RowChangedByAnotherStationIsReadAgain) {
    click("BotCorCap");
    DBGrid* colours = grid("DBGrid5");
    TableSet& set = *DM->CorCap;
    ASSERT_TRUE(set.FindKey({Value("azul")}));
    database.execute("update CORCAP set PRIORIDADE = 7 where COR = 'azul'");
    colours->selectDataColumn(0);
    typeIntoCell(colours, "azul claro");
    MessageBoxAnswerer boxes;
    press(colours, Qt::Key_Down);
    expectOnlyMessages(boxes, {"Record not found or changed by another user"}, "changed");
    reactivate();
    // Read again: the other station's row is shown, the user's version is a new row.
    QStringList shown;
    for (int row = 0; row < set.RecordCount(); ++row)
        shown << set.valueAt(row, 0).toText() + "|" + set.valueAt(row, 1).toText();
    EXPECT_TRUE(shown.contains("azul|7")) << shown.join(" ").toStdString();
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.FieldByName("COR").AsString(), "azul claro");
    expectOnTheSetsRow(colours, "COR", "changed");
    // Saved as the user chose.
    press(colours, Qt::Key_Down);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(rows("select COR || '|' || PRIORIDADE from CORCAP where COR like 'azul%' order by COR"),
              (QStringList{"azul|7", "azul claro|2"}));
}

// Deleting one of two identical units: the message, both rows stay, the grid goes
// on working and writing.
TEST_F(RefusedChanges, DeleteTouchingTwoRowsIsShownAndTheRowsStay) {
    database.execute("insert into UNIDADES values ('mg')");
    click("BotUnidades");
    unlockWithPassword("QVT507318");
    DBGrid* units = grid("DBGrid17");
    TableSet& set = *DM->Unidades;
    ASSERT_TRUE(set.FindKey({Value("mg")}));
    units->setFocus();
    MessageBoxAnswerer boxes(QMessageBox::Ok);
    press(units, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_GE(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], "Delete record?");
    EXPECT_EQ(boxes.texts[1], "Update affected more than 1 record.");
    EXPECT_EQ(boxes.names[1], "MensagemBox");
    EXPECT_EQ(scalar("select count(*) from UNIDADES where UNIDADE = 'mg'"), "2");
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(set.FieldByName("UNIDADE").AsString(), "mg");
    // The next change goes alone.
    ASSERT_TRUE(set.FindKey({Value("g")}));
    set.Edit();
    set.FieldByName("UNIDADE").setAsString("kg");
    set.Post();
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(scalar("select count(*) from UNIDADES where UNIDADE = 'kg'"), "1");
}

// A click on another row while the set refuses to leave the current one keeps the
// highlight on the row marked "*".
TEST_F(RefusedChanges, ClickAwayFromARefusedRowLeavesTheHighlightOnIt) {
    DBGrid* forms = newFormTyped("CREME");
    TableSet& set = *DM->FormaFar;
    MessageBoxAnswerer boxes;
    const QRect other = forms->visualRect(forms->model()->index(set.RecordCount() - 1, 1));
    QTest::mouseClick(forms->viewport(), Qt::LeftButton, {}, other.center());
    expectOnlyMessages(boxes, {"violation of PRIMARY or UNIQUE KEY constraint"}, "click");
    reactivate();
    EXPECT_EQ(set.State(), TableSetState::Insert);
    expectOnTheSetsRow(forms, "FORMAFARMA", "click");
}
