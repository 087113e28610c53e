// The capsule packaging, controlled lists and posology editors, driven through their
// widgets on a demo database.
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_edit.h"
#include "editors/dosage/pattern/db_memo.h"
#include "editors/dosage/pattern/db_navigator.h"

#include <QHeaderView>

namespace {

// Helpers shared by the packaging, lists and posology cases; `describe` works on `packaging`, so a
// case must open the packaging editor and assign that grid before calling it.
class PackagingListsPosology : public EditorFixture {
protected:
    QWidget* focus() const { return QApplication::focusWidget(); }
    // The frame of component choices that a description without an exact match opens; the cases
    // tell a lookup's outcome by whether it is shown.
    QFrame* options() { return editors->control<QFrame>("PainelOpcoesDeComponentes"); }
    // Reads the set's current value, not the table's, so it also shows a description that is typed
    // but not yet posted.
    QString description() { return DM->TabEmb->FieldByName("DESCRICAO").AsString(); }
    // Types into the description cell of the current row and presses Enter.
    void describe(const QString& text) {
        // Data column 1 holds DESCRICAO; F2 then opens its editor, which must take the focus as a
        // QLineEdit.
        packaging->selectDataColumn(1);
        packaging->setFocus();
        QTest::keyClick(packaging, Qt::Key_F2);
        auto* cellEditor = qobject_cast<QLineEdit*>(focus());
        // A fatal assertion here returns only from `describe`, so the calling case goes on after
        // it.
        ASSERT_NE(cellEditor, nullptr);
        // Selecting first makes the typed text replace the old description instead of joining it.
        cellEditor->selectAll();
        typeKeys(cellEditor, text);
        // Enter commits the cell, and this is what starts the component lookup the cases then
        // check.
        QTest::keyClick(cellEditor, Qt::Key_Return);
    }
    // The first packaging name at or after `name` in the server's order, case aside.
    QString serverNearest(const QString& name) {
        // Takes the first name of group EMB at or after `name`, both upper-cased; ordering by the
        // raw name second breaks ties between names that differ only in case. The cast gives the
        // parameter the same length and character set as the column's compare. For example, "pote"
        // yields the first name whose upper case is "POTE" or sorts after it.
        const auto rows = database.query(
            "select first 1 COMPONENTE from COMPONEN where GRUPO = 'EMB' and upper(COMPONENTE) >= "
            "upper(cast(? as varchar(70) character set win1252)) order by upper(COMPONENTE), COMPONENTE",
            {Value(name)});
        // An empty result means `name` sorts after every packaging name, as "zzz" does in the demo
        // data.
        return rows.empty() ? QString() : rows[0][0].toText();
    }

    // Returns the child's position among its parent's children, so two controls' order can be
    // compared.
    int indexOfChild(const char* name) {
        QWidget* child = editors->control<QWidget>(name);
        return int(child->parentWidget()->children().indexOf(child));
    }

    // Null until a case opens the packaging editor and assigns grid "DBGrid8".
    DBGrid* packaging = nullptr;
};

} // namespace

TEST_F(PackagingListsPosology, OpenFromTheirButtonsAndLeaveAsTheirRowsSay) {
    struct Case {
        const char* button;
        const char* panel;
        QWidget* container;
        QRect bounds;      // empty: fills the container
        const char* focus; // none: no control of the panel
        const char* exit;
        TableSet* set;
    };
    // The packaging editor appears twice so that both of its exits, Salvar and Cancelar, are
    // checked to leave it and to close its set.
    const Case cases[] = {
        {"bitbtn14",
         "PainelTabEmbalagem",
         window->PainelTabelas,
         {8, 4, 767, 550},
         "DBGrid8",
         "BitBtn13",
         DM->TabEmb},
        {"bitbtn14",
         "PainelTabEmbalagem",
         window->PainelTabelas,
         {8, 4, 767, 550},
         "DBGrid8",
         "btn1",
         DM->TabEmb},
        {"BotListas", "PainelListas", window.get(), {7, 8, 768, 492}, nullptr, "BitBtn5", DM->Listas},
        {"BotTabPoso", "PainelTabPoso", window->PainelTabelas, {}, nullptr, "BitBtn8", DM->TabPoso},
        {"BotSitEsp", "PainelSituacoesEspeciais", window.get(), {}, "DBGrid6", "BitBtn6", DM->CondEsp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // Each case starts with the focus on BotSair, so the focus asserted below comes from
        // opening the panel.
        window->BotSair->setFocus();
        click(c.button);
        QFrame* panel = editors->panel(c.panel);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->parentWidget(), c.container);
        // A default QRect is empty, so the panel of posology, for example, is expected to cover
        // all of PainelTabelas.
        EXPECT_EQ(panel->geometry(), c.bounds.isEmpty() ? c.container->rect() : c.bounds);
        EXPECT_FALSE(menuEnabled());
        // The editor's set is open only while its panel is; leaving closes it again.
        EXPECT_TRUE(c.set->Active());
        // Without a control of its own to take it, the keyboard goes to the panel, where
        // Enter presses nothing.
        EXPECT_EQ(focus()->objectName(), c.focus ? c.focus : c.panel);
        click(c.exit);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(menuEnabled());
        EXPECT_FALSE(c.set->Active());
    }
}

// Case aside, accented letters included; the description takes the name as the
// component has it, the one written exactly so when two differ only in case.
TEST_F(PackagingListsPosology, ExactNameOfAnyComponentMovesStraightToTheCapsuleSize) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    // The title includes its trailing space.
    EXPECT_EQ(packaging->columnTitle(3), "Qde. Caps. ");
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {"Ácido fólico", "Ácido fólico"},
        {"Lactose", "Lactose"},
        {"LACTOSE", "LACTOSE"},
        {"lactose", "LACTOSE"}, // neither written so: the first in the list's order
        {"Blister 10 cápsulas", "Blister 10 cápsulas"},
        {"ÁCIDO FÓLICO", "Ácido fólico"},
        {"blister 10 CÁPSULAS", "Blister 10 cápsulas"},
        {"cafeína", "CAFEÍNA"},
        {"amido", "AMIDO"},
    };
    // All cases rewrite the same row in turn, so after the loop the row holds the last case's
    // "AMIDO".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        describe(c.typed);
        // A hidden options frame means the typed text matched a name exactly, so the lookup
        // offered no choice.
        EXPECT_FALSE(options()->isVisible());
        EXPECT_EQ(description(), c.stored);
        EXPECT_EQ(packaging->currentField(), "TAMANHOCAPS");
        EXPECT_EQ(focus(), packaging);
        // The set of component names is closed again after each lookup.
        EXPECT_FALSE(DM->CompNomes->Active());
    }
    // The code is read before leaving, because leaving closes TabEmb.
    const QString code = DM->TabEmb->FieldByName("CODIGO").AsString();
    click("BitBtn13");
    // Shows that Salvar posts the description that the last lookup put in.
    EXPECT_EQ(scalar("select DESCRICAO from TABEMB where CODIGO = " + code), "AMIDO");
}

TEST_F(PackagingListsPosology, OtherDescriptionsOfferThePackagingComponentsNearestToThem) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    // Each typed text differs from every name in the demo list, so every one opens the options.
    for (const QString typed : {"blister", "Frasco", "pote", "a", "zzz", "FRASCO ÂMBAR 60 CAPSULAS"}) {
        SCOPED_TRACE(typed.toStdString());
        describe(typed);
        ASSERT_TRUE(options()->isVisible());
        // The frame's top left is mapped into window coordinates so its place is checked
        // independently of its parent.
        EXPECT_EQ(QRect(options()->mapTo(window.get(), QPoint(0, 0)), options()->size()),
                  QRect(12, 38, 682, 506));
        EXPECT_EQ(options()->property("tag").toInt(), 1);
        // The options list every packaging component, not only those near the typed text.
        EXPECT_EQ(DM->CompNomes->RecordCount(),
                  scalar("select count(*) from COMPONEN where GRUPO = 'EMB'").toInt());
        const QString nearest = serverNearest(typed);
        // With no name at or after the text, the set stays on its last row; RecNo counts from
        // zero, so that row is RecordCount() - 1.
        if (nearest.isEmpty())
            EXPECT_EQ(DM->CompNomes->RecNo(), DM->CompNomes->RecordCount() - 1);
        else
            EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), nearest);
        EXPECT_EQ(focus(), grid("GradeOpComponentes"));
        // While the options are open, Escape belongs to BitBtn17; once a choice is made, it goes
        // back to BotSair.
        EXPECT_EQ(window->cancelButton()->objectName(), "BitBtn17");
        QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_FALSE(options()->isVisible());
        EXPECT_EQ(description(), typed) << "the typed text stays";
        EXPECT_EQ(packaging->currentField(), "DESCRICAO");
        EXPECT_EQ(focus(), packaging);
        EXPECT_FALSE(DM->CompNomes->Active());
    }
    describe("frasco");
    // One step below the nearest name, so the chosen name is not simply the nearest one.
    QTest::keyClick(focus(), Qt::Key_Down);
    const QString chosen = DM->CompNomes->FieldByName("COMPONENTE").AsString();
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(description(), chosen);
    EXPECT_EQ(packaging->currentField(), "TAMANHOCAPS");
    // The choice is only written into the row; posting happens when the row is left or the editor
    // saved.
    EXPECT_EQ(DM->TabEmb->State(), TableSetState::Edit) << "posted later";
    EXPECT_EQ(window->cancelButton(), window->BotSair);
}

TEST_F(PackagingListsPosology, EnterStepsWalkTheRowWithoutPostingIt) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    // Column 2 is the one before QDECAPS, so Enter moves one column to the right.
    packaging->selectDataColumn(2);
    QTest::keyClick(packaging, Qt::Key_Return);
    EXPECT_EQ(packaging->currentField(), "QDECAPS");
    typeIntoCell(packaging, "45");
    press(packaging, Qt::Key_Return);
    // After the last column, Enter wraps to the first column of the same row and does not move to
    // the next row.
    EXPECT_EQ(packaging->currentField(), "CODIGO");
    QTest::keyClick(packaging, Qt::Key_Return);
    EXPECT_EQ(packaging->currentField(), "DESCRICAO");
    EXPECT_EQ(DM->TabEmb->State(), TableSetState::Edit);
    // The 45 was typed and stepped past but never posted.
    EXPECT_EQ(scalar("select count(*) from TABEMB where QDECAPS = 45"), "0");
}

TEST_F(PackagingListsPosology, CancelarDropsOnlyTheCurrentRowsPendingChange) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    const QString first = DM->TabEmb->FieldByName("CODIGO").AsString();
    packaging->selectDataColumn(3);
    typeIntoCell(packaging, "31");
    // Moving down posts the 31 typed into the QDECAPS column of the first row.
    press(packaging, Qt::Key_Down); // the row moved from is posted
    const QString second = DM->TabEmb->FieldByName("CODIGO").AsString();
    ASSERT_NE(first, second);
    typeIntoCell(packaging, "61");
    // Return wraps within the row, so the 61 stays pending in the set.
    press(packaging, Qt::Key_Return); // back to the code column of the same row
    click("btn1");
    EXPECT_FALSE(editors->panel("PainelTabEmbalagem")->isVisible());
    EXPECT_EQ(scalar("select QDECAPS from TABEMB where CODIGO = " + first), "31");
    // Cancelar discards the second row's pending 61 but leaves the first row's posted 31.
    EXPECT_NE(scalar("select QDECAPS from TABEMB where CODIGO = " + second), "61");
}

TEST_F(PackagingListsPosology, DescriptionTooLongIsCutToItsColumn) {
    // Seventy characters: five for "Pote " and sixty-five for the p's, the full width of the name
    // column.
    const QString longName = "Pote " + QString(65, 'p'); // 70 characters
    database.execute("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('9002', ?, 'EMB')",
                     {Value(longName)});
    click("bitbtn14");
    packaging = grid("DBGrid8");
    // Forty-one characters against a description column of forty, so the last q is lost.
    describe(QString(41, 'q'));
    EXPECT_EQ(description(), QString(40, 'q'));
    // No name matches forty q's, so the options open; Escape closes them and keeps the text.
    QTest::keyClick(focus(), Qt::Key_Escape);
    describe("pote");
    // Steps down until the long name is current; the Eof and last-row checks stop the loop if the
    // name is never reached.
    while (DM->CompNomes->FieldByName("COMPONENTE").AsString() != longName && !DM->CompNomes->Eof() &&
           DM->CompNomes->RecNo() < DM->CompNomes->RecordCount() - 1)
        QTest::keyClick(focus(), Qt::Key_Down);
    ASSERT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), longName);
    // BitBtn16 takes the chosen name as the description, cut to forty characters: "Pote " and
    // thirty-five p's.
    click("BitBtn16");
    EXPECT_EQ(description(), longName.left(40));
    click("BitBtn13");
    EXPECT_FALSE(editors->panel("PainelTabEmbalagem")->isVisible());
}

TEST_F(PackagingListsPosology, EmptyTablesAddARowThatLeavingAtOnceRefusesOnTheKey) {
    struct Case {
        const char* button;
        const char* panel;
        const char* exit;
        const char* table;
        QString message;
    };
    const Case cases[] = {
        {"BotListas", "PainelListas", "BitBtn5", "LISTAS", "Field 'LISTA' must have a value"},
        {"BotTabPoso", "PainelTabPoso", "BitBtn8", "TABPOSO", "Field 'CODIGO' must have a value"},
        // Without a box of its own, the packaging set's refusal reaches the program's
        // error handling.
        {"bitbtn14", "PainelTabEmbalagem", "BitBtn13", "TABEMB", "Field 'CODIGO' must have a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // With the table empty, opening the editor adds one blank row, and leaving posts it with
        // its key still empty.
        database.execute(QString("delete from ") + c.table);
        click(c.button);
        // Created after the editor is open, so it collects only the boxes raised by leaving.
        MessageBoxAnswerer boxes;
        click(c.exit);
        EXPECT_EQ(boxes.texts, QStringList{c.message});
        EXPECT_TRUE(editors->panel(c.panel)->isVisible());
        EXPECT_FALSE(menuEnabled());
        // The refused editor stays open, so each case closes its set, hides its panel and enables
        // the menu by hand, leaving the next case a usable window.
        reactivate();
        DM->tableSet(editors->editor(c.panel).tableSet)->Close();
        editors->panel(c.panel)->hide();
        window->HabilitaMenu();
    }
}

TEST_F(PackagingListsPosology, PosologyCodeIsUpperCasedAndTheTextBoxGrowsWhileTyped) {
    click("BotTabPoso");
    auto* code = editors->control<DBEdit>("DBEdit1");
    auto* text = editors->control<DBMemo>("DBEditPosologia");
    // At rest the posology box is 24 high; it grows to 74 only while it has the focus.
    EXPECT_EQ(text->height(), 24);
    // The navigator's third button adds a row.
    editors->control<QWidget>("DBNavigator2")->findChildren<QPushButton*>().at(2)->click(); // insert
    code->setFocus();
    QTest::keyClicks(code, "ab12");
    // The code is stored in capitals whatever case is typed.
    EXPECT_EQ(code->text(), "AB12");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(focus(), text);
    EXPECT_EQ(text->height(), 74);
    EXPECT_EQ(text->palette().color(QPalette::Base), QApplication::palette().color(QPalette::ToolTipBase));
    QTest::keyClicks(text, "Tomar");
    // Enter leaves the box instead of breaking the line, and the box shrinks and takes back the
    // normal colour.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), "Tomar") << "no line break";
    EXPECT_NE(focus(), text);
    EXPECT_EQ(focus(), grid("dbgrd1")) << "the navigator is no tab stop";
    EXPECT_EQ(text->height(), 24);
    EXPECT_EQ(text->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    text->setFocus();
    QTest::keyClicks(text, QString(260, 'x'));
    // Of 260 characters typed, 255 are kept, and 255 reach the table.
    EXPECT_EQ(text->toPlainText().size(), 255);
    click("BitBtn8");
    EXPECT_FALSE(editors->panel("PainelTabPoso")->isVisible());
    EXPECT_EQ(scalar("select char_length(POSOLOGIA) from TABPOSO where CODIGO = 'AB12'"), "255");
}

// The row the navigator adds is the one the boxes fill, wherever the user clicked before:
// leaving the list keeps it, and posology 001 stays as it was.
TEST_F(PackagingListsPosology, RowAddedByTheNavigatorTakesWhatIsTypedNext) {
    // Alt+T opens the editor by its mnemonic; the click comes later, so the case waits up to three
    // seconds.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editors->panel("PainelTabPoso")->isVisible(); }, 3000));
    DBGrid* list = grid("dbgrd1");
    auto* code = editors->control<DBEdit>("DBEdit1");
    auto* text = editors->control<DBMemo>("DBEditPosologia");
    // Clicking a row first puts the focus in the list, so the insert below starts from there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 1)).center());
    ASSERT_EQ(focus(), list);
    const int count = DM->TabPoso->RecordCount();
    editors->control<DBNavigator>("DBNavigator2")->button(NavigatorButton::Insert)->click();
    ASSERT_EQ(DM->TabPoso->State(), TableSetState::Insert);
    // Clicking into the code box must not cancel the row that the navigator added.
    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(focus(), code);
    EXPECT_EQ(DM->TabPoso->State(), TableSetState::Insert) << "the new row is still there";
    EXPECT_EQ(DM->TabPoso->RecordCount(), count + 1);
    EXPECT_TRUE(code->text().isEmpty());
    QTest::keyClicks(code, "xy9");
    QTest::mouseClick(text, Qt::LeftButton);
    QTest::keyClicks(text, "Uma ao deitar.");
    click("BitBtn8");
    EXPECT_FALSE(editors->panel("PainelTabPoso")->isVisible());
    // The two demo rows keep their text, and the new code is saved in capitals.
    EXPECT_EQ(rows("select CODIGO || '|' || POSOLOGIA from TABPOSO order by CODIGO"),
              (QStringList{"001|Tomar 1 cápsula ao dia.", "002|Tomar 1 cápsula a cada 12 horas.",
                           "XY9|Uma ao deitar."}));
}

TEST_F(PackagingListsPosology, PosologyKeepsItsTabOrderAndAReadOnlyListWithoutTitles) {
    click("BotTabPoso");
    DBGrid* list = grid("dbgrd1");
    EXPECT_FALSE(list->horizontalHeader()->isVisible());
    EXPECT_TRUE(list->locked());
    QStringList order;
    // Starting from BitBtn8, four Tab presses record the next four controls in order.
    editors->control<QWidget>("BitBtn8")->setFocus();
    for (int i = 0; i < 4; ++i) {
        order << focus()->objectName();
        QTest::keyClick(focus(), Qt::Key_Tab);
    }
    // The navigator between them takes no focus, as a bar of buttons for the mouse.
    EXPECT_EQ(order, (QStringList{"BitBtn8", "DBEdit1", "DBEditPosologia", "dbgrd1"}));
    // The navigator comes before the grid among its siblings and is still skipped by Tab.
    EXPECT_LT(indexOfChild("DBNavigator2"), indexOfChild("dbgrd1"));
}

TEST_F(PackagingListsPosology, ListsMemoFollowsTheGridAndItsChangeIsPostedOnTheNextList) {
    click("BotListas");
    DBGrid* lists = grid("DBGrid2");
    auto* memo = editors->control<DBMemo>("DBMListas");
    lists->setFocus();
    EXPECT_EQ(DM->Listas->FieldByName("LISTA").AsString(), "A1");
    EXPECT_EQ(memo->toPlainText(), "Portaria 344/98 - entorpecentes.");
    QTest::keyClick(lists, Qt::Key_Down);
    // Moving the grid makes the memo show the new row's text.
    EXPECT_EQ(memo->toPlainText(), scalar("select REGULAMENTACAO from LISTAS where LISTA = 'B1'"));
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, "Nova regra");
    lists->setFocus();
    // Leaving row B1 in the grid posts the memo's change.
    QTest::keyClick(lists, Qt::Key_Down);
    EXPECT_EQ(scalar("select REGULAMENTACAO from LISTAS where LISTA = 'B1'"), "Nova regra");
    click("BitBtn5");
}

TEST_F(PackagingListsPosology, NavigatorPostRefusedForTheCodeIsShownOnce) {
    click("BotTabPoso");
    auto* navigator = editors->control<QWidget>("DBNavigator2");
    // The button at index 2 adds a row and the one at index 5 posts it, with the code still empty.
    navigator->findChildren<QPushButton*>().at(2)->click(); // insert
    MessageBoxAnswerer boxes;
    navigator->findChildren<QPushButton*>().at(5)->click(); // post
    // The wait leaves time for a second box to appear, so that exactly one is checked.
    QTest::qWait(300);
    EXPECT_EQ(boxes.texts, QStringList{"Field 'CODIGO' must have a value"});
}

TEST_F(PackagingListsPosology, DescriptionLookupStartsTheEditOfARowOnlyBrowsed) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    const QString name = DM->TabEmb->FieldByName("DESCRICAO").AsString();
    // A cell opened and left without typing changes nothing.
    packaging->selectDataColumn(1);
    QTest::keyClick(packaging, Qt::Key_F2);
    QTest::keyClick(focus(), Qt::Key_Escape);
    QTest::keyClick(packaging, Qt::Key_Down);
    QTest::keyClick(packaging, Qt::Key_Up);
    ASSERT_EQ(DM->TabEmb->State(), TableSetState::Browse);
    // Giving component 3001 the row's own description makes Enter find an exact match, so the row
    // enters Edit with no options shown.
    database.execute("update COMPONEN set COMPONENTE = ? where CODIGO = '3001'", {Value(name)});
    QTest::keyClick(packaging, Qt::Key_Return);
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(DM->TabEmb->State(), TableSetState::Edit);
    EXPECT_EQ(packaging->currentField(), "TAMANHOCAPS");
}

TEST_F(PackagingListsPosology, WithoutComponentsTheOptionsAreEmptyAndConfirmEmptiesTheDescription) {
    // With no components at all, the options open with an empty list.
    database.execute("delete from COMPONEN");
    click("bitbtn14");
    packaging = grid("DBGrid8");
    describe("Pote");
    ASSERT_TRUE(options()->isVisible());
    EXPECT_EQ(DM->CompNomes->RecordCount(), 0);
    // Confirming from an empty list empties the description and moves on to TAMANHOCAPS.
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(description(), "");
    EXPECT_EQ(packaging->currentField(), "TAMANHOCAPS");
}

TEST_F(PackagingListsPosology, RowDeletedByAnotherProgramFailsSalvarButCancelarLeaves) {
    click("bitbtn14");
    packaging = grid("DBGrid8");
    const QString code = DM->TabEmb->FieldByName("CODIGO").AsString();
    packaging->selectDataColumn(3);
    typeIntoCell(packaging, "7");
    press(packaging, Qt::Key_Return);
    // The row is deleted behind the editor while its change to 7 is still pending.
    database.execute("delete from TABEMB where CODIGO = " + code);
    MessageBoxAnswerer boxes;
    click("BitBtn13");
    // Salvar raises exactly one message and keeps the editor open.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join("|").toStdString();
    EXPECT_TRUE(editors->panel("PainelTabEmbalagem")->isVisible());
    reactivate();
    // Cancelar still leaves, and the deleted row is not written back.
    click("btn1");
    EXPECT_FALSE(editors->panel("PainelTabEmbalagem")->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_EQ(scalar("select count(*) from TABEMB where CODIGO = " + code), "0");
}
