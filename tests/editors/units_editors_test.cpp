/*
 * Drives the units area's four table editors (units, unit conversions, groups and uses) through
 * the main window, and checks each one's behaviour against its grid, its dataset state and the
 * rows the database really holds. Tests open an editor by clicking its menu button by object name,
 * act on the grid with keys, typed text and clicks, and leave by the editor's exit button. The
 * fixture supplies the helpers and the editors' shared edit lock, which keeps the conversions,
 * units and groups grids read-only until the password is given. The tests rely on seeded rows,
 * such as a group 'EXC', a unit 'CH', a conversion from 'g' and at least three uses. One plain
 * test checks unitCase on its own.
 */
#include "editor_fixture.h"
#include "editors/dosage/units_rules.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>

namespace {

// Adds nothing to EditorFixture; it only gives these tests their suite name.
class UnitsEditors : public EditorFixture {};

} // namespace

// Each case opens one editor and checks that its panel covers PainelTabelas and that the menu is
// disabled. The grid's set must be in Edit and the grid must hold focus, with only the expected
// visible column headers. The case then leaves by its exit button.
TEST_F(UnitsEditors, OpenFromTheMenuAndLeaveAsTheirRowsSay) {
    struct Case {
        const char* button;
        const char* panel;
        const char* grid;
        const char* exit;
        QStringList titles;
    };
    const Case cases[] = {
        {"BotUnidades", "PainelUnidades", "DBGrid17", "BitBtn18", {"Unidades"}},
        {"BotConvUnid",
         "PainelConvUnid",
         "DBGrid13",
         "BitBtn32",
         {"Unidade de Origem", "Unidade de Destino", "Divisor"}},
        {"BotGrupo", "PainelGrupos", "DBGrid15", "BitBtn36", {"GRUPO", "DESCRICAO"}},
        {"BotUso", "PainelUso", "DBGrid16", "BitBtn24", {" Uso"}},
    };
    for (const Case& c : cases) {
        click(c.button);
        QFrame* panel = editors->panel(c.panel);
        DBGrid* g = grid(c.grid);
        EXPECT_TRUE(panel->isVisible()) << c.panel;
        EXPECT_EQ(panel->geometry(), window->PainelTabelas->rect()) << c.panel << " fills the menu";
        EXPECT_FALSE(menuEnabled()) << c.panel;
        // The set is in Edit as soon as the editor opens, even for the three grids that are still
        // locked.
        EXPECT_EQ(g->dataSet()->State(), TableSetState::Edit) << c.panel;
        EXPECT_EQ(QApplication::focusWidget(), g) << c.panel;
        // Hidden columns are skipped, so the list holds only the headers the user sees, in their
        // exact text; " Uso", for example, keeps its leading space.
        QStringList titles;
        for (int column = 0; column < g->model()->columnCount(); ++column)
            if (!g->isColumnHidden(column))
                titles << g->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(titles, c.titles) << c.panel;

        click(c.exit);
        EXPECT_FALSE(panel->isVisible()) << c.panel;
        EXPECT_TRUE(menuEnabled()) << c.panel;
        // Closing the set on exit is what makes the next opening read the database again, which
        // later tests rely on.
        EXPECT_FALSE(g->dataSet()->Active()) << c.panel << ": read again when opened again";
    }
}

// Before any unlock, the conversions, units and groups grids show as locked in their panel's
// colour; the uses grid is never locked.
TEST_F(UnitsEditors, EditLockUnlocksOnlyTheOpenEditorsGrid) {
    for (const char* name : {"DBGrid13", "DBGrid17", "DBGrid15"})
        EXPECT_TRUE(lockedInPanelColour(grid(name))) << name;
    EXPECT_FALSE(grid("DBGrid16")->locked());

    click("BotConvUnid");
    MessageBoxAnswerer boxes;
    unlockWithPassword("qvt507318"); // any letter case
    // A right password raises no message box. The lock panel hides and its field is emptied, and
    // only the grid of the open editor turns editable.
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_FALSE(editors->editLock()->panel->isVisible());
    EXPECT_TRUE(whiteAndEditable(grid("DBGrid13")));
    EXPECT_TRUE(lockedInPanelColour(grid("DBGrid17")));
    EXPECT_TRUE(lockedInPanelColour(grid("DBGrid15")));
    EXPECT_TRUE(editors->editLock()->field->text().isEmpty());

    // Leaving the editor relocks its grid, so the next opening starts read-only again.
    click("BitBtn32"); // relock, then leave open
    EXPECT_TRUE(lockedInPanelColour(grid("DBGrid13")));
}

// A password cut short is refused with "Acesso negado" and the field is emptied. Escape, by
// contrast, hides the lock panel but keeps the partial text, so the rest typed after reopening
// completes the password.
TEST_F(UnitsEditors, WrongPasswordIsRefusedAndEscapeKeepsTheTypedText) {
    click("BotGrupo");
    MessageBoxAnswerer boxes;
    unlockWithPassword("QVT5073");
    ASSERT_EQ(boxes.texts, QStringList{"Acesso negado"});
    EXPECT_TRUE(lockedInPanelColour(grid("DBGrid15")));
    EXPECT_TRUE(editors->editLock()->field->text().isEmpty());

    reactivate();
    // editTable opens the lock panel directly, so the password can be typed in two parts with
    // Escape between them.
    editors->editLock()->editTable();
    QTest::keyClicks(editors->editLock()->field, "QVT");
    QTest::keyClick(editors->editLock()->field, Qt::Key_Escape);
    EXPECT_FALSE(editors->editLock()->panel->isVisible());
    editors->editLock()->editTable();
    EXPECT_EQ(editors->editLock()->field->text(), "QVT");
    QTest::keyClicks(editors->editLock()->field, "507318");
    QTest::keyClick(editors->editLock()->field, Qt::Key_Return);
    EXPECT_TRUE(whiteAndEditable(grid("DBGrid15")));
}

// setLockTarget chooses which grid the next unlock applies to without opening its editor; here
// target 3 unlocks DBGrid17. logoff, called while another editor is open, must still relock
// DBGrid17 along with the others.
TEST_F(UnitsEditors, LogoffRelocksGridsOfEditorsThatAreNotOpen) {
    click("BotUnidades");
    unlockWithPassword("QVT507318");
    click("BitBtn18");
    // BitBtn18 relocked; unlock again without the editor, then Logoff from another one.
    editors->editLock()->setLockTarget(3);
    unlockWithPassword("QVT507318");
    ASSERT_TRUE(whiteAndEditable(grid("DBGrid17")));
    click("BotGrupo");
    editors->editLock()->logoff();
    for (const char* name : {"DBGrid13", "DBGrid17", "DBGrid15"})
        EXPECT_TRUE(lockedInPanelColour(grid(name))) << name;
}

// Enter moves to the next column and wraps from the last column back to the first, even on a
// locked grid. Starting on UNIDORIG, four presses visit UNIDDEST, DIVISOR, UNIDORIG and UNIDDEST
// again. The groups grid has only two columns, so it alternates between them.
TEST_F(UnitsEditors, EnterStepsMoveBetweenColumnsAlsoOnALockedGrid) {
    click("BotConvUnid");
    DBGrid* conversions = grid("DBGrid13");
    ASSERT_TRUE(conversions->locked());
    const char* expected[] = {"UNIDDEST", "DIVISOR", "UNIDORIG", "UNIDDEST"};
    for (const char* field : expected) {
        press(conversions, Qt::Key_Return);
        EXPECT_EQ(conversions->currentField(), field);
    }
    click("BitBtn32");

    click("BotGrupo");
    DBGrid* groups = grid("DBGrid15");
    press(groups, Qt::Key_Return);
    EXPECT_EQ(groups->currentField(), "DESCRICAO");
    press(groups, Qt::Key_Return);
    EXPECT_EQ(groups->currentField(), "GRUPO");
}

// The cases fix the rule: CH, DH, D, LM and FC go to upper case, and every other unit goes to
// lower case. A single "d" becomes "D", but "DD" is not among the upper-case ones and becomes
// "dd".
TEST(UnitCase, HomeopathicScalesUpperEverythingElseLower) {
    const std::pair<const char*, const char*> cases[] = {{"Mg", "mg"}, {"ch", "CH"}, {"dh", "DH"},
                                                         {"d", "D"},   {"DD", "dd"}, {"lm", "LM"},
                                                         {"Fc", "FC"}, {"ML", "ml"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(unitCase(typed), stored) << typed;
}

// Each case types into the destination column (1) of the first row and leaves by Return or Tab.
// Either way the cursor must land on DIVISOR, and the destination must be stored in its case, e.g.
// "dh" as "DH".
TEST_F(UnitsEditors, ConversionsGridWritesUnitsInTheirCaseWhenTheColumnIsLeft) {
    click("BotConvUnid");
    unlockWithPassword("QVT507318");
    DBGrid* conversions = grid("DBGrid13");
    TableSet& set = *conversions->dataSet();
    // The first row in the table's order; its origin stays as it is.
    const QString origin = set.FieldByName("UNIDORIG").AsString();
    struct Case {
        const char* typed;
        const char* stored;
        Qt::Key leaveBy;
    };
    const Case cases[] = {{"Mg", "mg", Qt::Key_Return},
                          {"ch", "CH", Qt::Key_Return},
                          {"dh", "DH", Qt::Key_Tab},
                          {"d", "D", Qt::Key_Return},
                          {"DD", "dd", Qt::Key_Tab}};
    for (const Case& c : cases) {
        // Called on each pass so the grid is ready to take keys before the next case is typed.
        reactivate();
        conversions->selectDataColumn(1);
        typeIntoCell(conversions, c.typed);
        press(conversions, c.leaveBy);
        EXPECT_EQ(conversions->currentField(), "DIVISOR") << c.typed;
        // A count of exactly 1 shows that the row was updated in place rather than added a second
        // time.
        EXPECT_EQ(scalar("select count(*) from CONVUNID where UNIDORIG = '" + origin + "' and UNIDDEST = '" +
                         c.stored + "'"),
                  "1")
            << c.typed;
    }
}

TEST_F(UnitsEditors, OriginColumnLeftByAClickFollowsTheSameRule) {
    // Leaving a single row makes row 0 the 'Kg' row, whose origin should be stored as 'kg' once
    // the column is left.
    database.execute("delete from CONVUNID");
    database.execute("insert into CONVUNID values ('Kg', 'g', 1000)");
    click("BotConvUnid");
    unlockWithPassword("QVT507318");
    DBGrid* conversions = grid("DBGrid13");
    conversions->selectDataColumn(0);
    const QRect divisor = conversions->visualRect(conversions->model()->index(0, 2));
    // Leaving the origin column by a mouse click on the divisor cell must apply the same case rule
    // as Enter or Tab.
    QTest::mouseClick(conversions->viewport(), Qt::LeftButton, {}, divisor.center());
    EXPECT_EQ(conversions->currentField(), "DIVISOR");
    EXPECT_EQ(scalar("select UNIDORIG from CONVUNID"), "kg");
}

// Browsing a locked grid writes nothing, Enter included; unlocked, Enter in the units
// grid stores the unit in lower case at once.
TEST_F(UnitsEditors, EnterOnALockedGridWritesNothing) {
    // The seeded values are in the wrong case on purpose, so any write caused by Enter would show
    // up as a change of case.
    database.execute("delete from UNIDADES");
    database.execute("insert into UNIDADES values ('ML')");
    database.execute("delete from CONVUNID");
    database.execute("insert into CONVUNID values ('Kg', 'G', 1000)");
    click("BotConvUnid");
    ASSERT_TRUE(grid("DBGrid13")->locked());
    // Four presses cycle through all three columns and back. On a locked grid none of them may
    // store anything.
    for (int i = 0; i < 4; ++i)
        press(grid("DBGrid13"), Qt::Key_Return);
    click("BitBtn32");
    EXPECT_EQ(scalar("select UNIDORIG || '|' || UNIDDEST from CONVUNID"), "Kg|G");

    click("BotUnidades");
    ASSERT_TRUE(grid("DBGrid17")->locked());
    press(grid("DBGrid17"), Qt::Key_Return);
    EXPECT_EQ(scalar("select UNIDADE from UNIDADES"), "ML");
    // Once unlocked, Enter on the units grid stores 'ML' as 'ml' at once, and the set stays in
    // Edit afterwards.
    unlockWithPassword("QVT507318");
    press(grid("DBGrid17"), Qt::Key_Return);
    EXPECT_EQ(scalar("select UNIDADE from UNIDADES"), "ml");
    EXPECT_EQ(grid("DBGrid17")->dataSet()->State(), TableSetState::Edit);
}

// "Salvar - Sair" stores the divisor still being typed; the editor opened again shows it
// from the database, in a grid locked again.
TEST_F(UnitsEditors, SalvarSairStoresAChangedDivisor) {
    click("BotConvUnid");
    unlockWithPassword("QVT507318");
    DBGrid* conversions = grid("DBGrid13");
    TableSet& set = *conversions->dataSet();
    // The row's key is taken before typing, so the row can still be found whatever the divisor
    // becomes.
    const std::vector<Value> key = {set.FieldByName("UNIDORIG").value(), set.FieldByName("UNIDDEST").value()};
    conversions->selectDataColumn(2);
    typeIntoCell(conversions, "12345");
    // Selecting the same column again keeps the typed text pending in the cell, so only the exit
    // button can store it.
    conversions->selectDataColumn(2); // stays in the cell
    click("BitBtn32");
    EXPECT_FALSE(editors->panel("PainelConvUnid")->isVisible());
    EXPECT_EQ(database.query("select DIVISOR from CONVUNID where UNIDORIG = ? and UNIDDEST = ?", key)[0][0]
                  .toText(),
              "12345");
    EXPECT_TRUE(lockedInPanelColour(conversions));
    // The divisor is changed behind the closed set. Reopening must then show 7, which proves the
    // editor reads the database again rather than keeping a cached value.
    database.execute("update CONVUNID set DIVISOR = 7 where UNIDORIG = ? and UNIDDEST = ?", key);
    click("BotConvUnid");
    EXPECT_EQ(set.FieldByName("DIVISOR").AsString(), "7");
}

// Each opening shows what the database holds now, and a row another station changed
// meanwhile can be edited: the groups and units sets find rows by all their columns.
TEST_F(UnitsEditors, OpeningAgainShowsWhatAnotherStationChanged) {
    // shown is the other station's value that the grid must display, and typed is what the user
    // then enters in that cell. stored is a query whose single result must equal expected. For the
    // divisor the text is typed with the locale's decimal point, e.g. "0,25" under a comma locale,
    // and it is stored as 0.25.
    struct Case {
        const char* button;
        const char* grid;
        const char* exit;
        const char* otherStation;
        int column;
        QString shown;
        QString typed;
        const char* stored;
        QString expected;
    };
    const Case cases[] = {
        {"BotGrupo", "DBGrid15", "BitBtn36",
         "update GRUPOS set DESCRICAO = 'EXCIPIENTES DA FARMÁCIA' where GRUPO = 'EXC'", 1,
         "EXCIPIENTES DA FARMÁCIA", "EXCIPIENTES (2)", "select DESCRICAO from GRUPOS where GRUPO = 'EXC'",
         "EXCIPIENTES (2)"},
        {"BotUnidades", "DBGrid17", "BitBtn18", "update UNIDADES set UNIDADE = 'CH5' where UNIDADE = 'CH'", 0,
         "CH5", "CH6", "select list(UNIDADE) from UNIDADES where UNIDADE starting with 'CH'", "CH6"},
        {"BotConvUnid", "DBGrid13", "BitBtn32", "update CONVUNID set DIVISOR = 0.5 where UNIDORIG = 'g'", 2,
         "0.5", QString("0") + QLocale().decimalPoint() + "25",
         "select DIVISOR from CONVUNID where UNIDORIG = 'g'", "0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(c.button);
        // Opening and leaving once first ensures the set was already read before the other
        // station's change. The second opening must therefore read the database again.
        click(c.exit);
        database.execute(c.otherStation);
        click(c.button);
        DBGrid* g = grid(c.grid);
        TableSet& set = *g->dataSet();
        // The grid column is mapped to the set's field index through its field name, since valueAt
        // takes the set's column index.
        const int column = set.FieldByName(g->fieldName(c.column)).Index();
        int row = 0;
        // Linear search for the row that shows the other station's value; if no row does, the
        // assertion below stops the case.
        while (row < set.RecordCount() && set.valueAt(row, column).toText() != c.shown)
            ++row;
        ASSERT_LT(row, set.RecordCount()) << "the other station's value is shown";
        unlockWithPassword("QVT507318");
        // The edit goes onto that row. It can be stored only because the set finds the row by its
        // current column values, not by the values it first read.
        g->setCurrentIndex(g->model()->index(row, column));
        typeIntoCell(g, c.typed);
        click(c.exit);
        EXPECT_FALSE(g->parentWidget()->isVisible());
        EXPECT_EQ(scalar(c.stored), c.expected);
        reactivate();
    }
}

// Closing the program stores a change still being typed; a change the database refuses
// is not dropped without a word: the user is told why and chooses.
TEST_F(UnitsEditors, ClosingTheProgramStoresPendingChangesOrAsks) {
    click("BotGrupo");
    unlockWithPassword("QVT507318");
    DBGrid* groups = grid("DBGrid15");
    TableSet& set = *groups->dataSet();
    groups->selectDataColumn(1);
    typeIntoCell(groups, "EMBALAGENS NOVAS");
    const QString group = set.FieldByName("GRUPO").AsString();
    {
        MessageBoxAnswerer boxes;
        // Closing the window with a description still being typed stores it, and asks nothing.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    }
    EXPECT_EQ(database.query("select DESCRICAO from GRUPOS where GRUPO = ?", {Value(group)})[0][0].toText(),
              "EMBALAGENS NOVAS");

    // Another station changes the same row meanwhile: this one's change can't be stored.
    window->show();
    reactivate();
    ASSERT_TRUE(groups->isVisible()) << "the editor is still open";
    groups->selectDataColumn(1);
    typeIntoCell(groups, "MINHA DESCRICAO");
    // The other station's update comes after this user's typing, so this user's change, when
    // posted, no longer matches the row.
    database.execute("update GRUPOS set DESCRICAO = 'DA OUTRA ESTACAO' where GRUPO = ?", {Value(group)});
    {
        // Answering No to the question keeps the program open.
        MessageBoxAnswerer boxes(QMessageBox::No);
        EXPECT_FALSE(window->close()) << "the user keeps the program open";
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_TRUE(boxes.texts.last().contains("Record not found or changed by another user"))
            << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts.last().contains("Fechar o programa assim mesmo?"));
    }
    EXPECT_TRUE(window->isVisible());
    // Kept open, the refused change is back on the row as the other station left it: the
    // user's to drop or store again, and closing now stores it, over that row.
    EXPECT_EQ(set.State(), TableSetState::Edit);
    EXPECT_EQ(set.FieldByName("DESCRICAO").AsString(), "MINHA DESCRICAO");
    {
        MessageBoxAnswerer boxes(QMessageBox::Yes);
        // Closing again now stores the change over the other station's row, with no question
        // asked. The Yes answer is set but must not be needed.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    }
    // A single row holding the user's text shows the change was written once, not inserted as a
    // new row.
    EXPECT_EQ(database.query("select DESCRICAO from GRUPOS where GRUPO = ?", {Value(group)}),
              (std::vector<std::vector<Value>>{{Value("MINHA DESCRICAO")}}))
        << "the row is not stored twice";
}

TEST_F(UnitsEditors, UsesGridAddsPostsAndDeletesRows) {
    click("BotUso");
    DBGrid* uses = grid("DBGrid16");
    const int rows = uses->model()->rowCount();

    // Insert adds a blank Insert row before row 1, and Up leaves that row. If nothing was typed
    // into it, the row is dropped and the row count returns to what it was.
    uses->setCurrentIndex(uses->model()->index(1, 0)); // Insert adds before it; Up leaves it
    press(uses, Qt::Key_Insert);
    EXPECT_EQ(uses->dataSet()->State(), TableSetState::Insert);
    press(uses, Qt::Key_Up); // an untouched new row is dropped
    EXPECT_EQ(uses->model()->rowCount(), rows);

    uses->setCurrentIndex(uses->model()->index(1, 0));
    press(uses, Qt::Key_Insert);
    // Return closes the cell editor, and Up then leaves the row, which posts it.
    typeIntoCell(uses, "NASAL");
    press(uses, Qt::Key_Return); // closes the cell editor
    press(uses, Qt::Key_Up);     // leaving the row posts it
    EXPECT_EQ(scalar("select count(*) from USO where USO = 'NASAL'"), "1");

    // FindKey moves the current record to the new row, so Ctrl+Delete removes that row and no
    // other.
    uses->dataSet()->FindKey({Value("NASAL")});
    MessageBoxAnswerer boxes; // answers OK
    press(uses, Qt::Key_Delete, Qt::ControlModifier);
    // The answerer's default OK confirms the delete question, so the row is gone afterwards.
    EXPECT_EQ(boxes.texts, QStringList{"Delete record?"});
    EXPECT_EQ(scalar("select count(*) from USO where USO = 'NASAL'"), "0");
}

TEST_F(UnitsEditors, DownOnTheLastRowAddsARowThatLeavingTheGridDrops) {
    click("BotUso");
    DBGrid* uses = grid("DBGrid16");
    const int rows = uses->model()->rowCount();
    uses->setCurrentIndex(uses->model()->index(rows - 1, 0));
    // Down on the last row appends a new row in Insert state.
    press(uses, Qt::Key_Down);
    EXPECT_EQ(uses->model()->rowCount(), rows + 1);
    EXPECT_EQ(uses->dataSet()->State(), TableSetState::Insert);

    // Moving focus out of the grid drops that untouched row and ends the Insert state.
    editors->panel("PainelUso")->findChild<QPushButton*>("BitBtn24")->setFocus(); // focus leaves the grid
    EXPECT_EQ(uses->model()->rowCount(), rows);
    EXPECT_NE(uses->dataSet()->State(), TableSetState::Insert);
}

TEST_F(UnitsEditors, WrongPasswordRepaintsOnlyTheFormsGridWhichStaysEditable) {
    // The forms editor registers DBGrid18 as lock target 1; a grid of the same kind stands in.
    auto* formsPanel = new QFrame(window->PainelTabelas);
    auto* forms = new DBGrid(formsPanel);
    forms->setObjectName("DBGrid18");
    editors->editLock()->setGrid(1, forms);
    editors->editLock()->setLockTarget(1);
    unlockWithPassword("QVT507318");
    ASSERT_TRUE(whiteAndEditable(forms));

    click("BotConvUnid");
    unlockWithPassword("qvt507318");
    ASSERT_TRUE(whiteAndEditable(grid("DBGrid13")));
    MessageBoxAnswerer boxes;
    // A wrong password refuses access and repaints the forms grid with its panel's background
    // colour. The grid still stays editable, and DBGrid13 keeps its unlocked state.
    unlockWithPassword("wrong");
    EXPECT_EQ(boxes.texts, QStringList{"Acesso negado"});
    EXPECT_FALSE(forms->locked()) << "its read-only state does not change";
    EXPECT_EQ(forms->palette().color(QPalette::Base),
              formsPanel->palette().color(formsPanel->backgroundRole()));
    EXPECT_TRUE(whiteAndEditable(grid("DBGrid13"))) << "the other grids keep their state";
}

TEST_F(UnitsEditors, RightClickInALockedEditorOpensTheEditMenu) {
    click("BotGrupo");
    QWidget* viewport = grid("DBGrid15")->viewport();
    // The event is sent straight to the viewport with both a local and a global position, as a
    // mouse right click would give.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &rightClick);
    // qWaitFor keeps the event loop running until a popup becomes active, or until it times out.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), editors->editLock()->menu);
    // Closed here so the popup does not stay active after the test.
    editors->editLock()->menu->close();
}

// Three editors in turn: a cell editor that is opened and then left without typing must write
// nothing and raise no message box.
TEST_F(UnitsEditors, CellEditorLeftWithoutTypingChangesNothing) {
    // Uses: Insert, Enter opens the cell editor, Up leaves it; the untouched row is dropped.
    click("BotUso");
    DBGrid* uses = grid("DBGrid16");
    const QString uses0 = scalar("select count(*) from USO");
    uses->setCurrentIndex(uses->model()->index(1, 0));
    MessageBoxAnswerer boxes;
    press(uses, Qt::Key_Insert);
    press(uses, Qt::Key_Return);
    ASSERT_TRUE(cellEditorOpen(uses));
    press(uses, Qt::Key_Up);
    EXPECT_EQ(scalar("select count(*) from USO"), uses0);
    // No row with a null USO was stored by the untouched insert.
    EXPECT_EQ(scalar("select count(*) from USO where USO is null"), "0");
    EXPECT_EQ(uses->model()->rowCount(), uses0.toInt());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    click("BitBtn24");

    // Units: a new row, F2, Up: no "must have a value", nothing written.
    click("BotUnidades");
    unlockWithPassword("QVT507318");
    DBGrid* units = grid("DBGrid17");
    const QString units0 = scalar("select count(*) from UNIDADES");
    units->setCurrentIndex(units->model()->index(1, 0));
    press(units, Qt::Key_Insert);
    ASSERT_EQ(units->dataSet()->State(), TableSetState::Insert);
    // F2 opens the cell editor on the new row. Leaving it by Up must drop the row without a "must
    // have a value" message.
    press(units, Qt::Key_F2);
    ASSERT_TRUE(cellEditorOpen(units));
    press(units, Qt::Key_Up);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(scalar("select count(*) from UNIDADES"), units0);
    EXPECT_EQ(units->model()->rowCount(), units0.toInt());
    EXPECT_NE(units->dataSet()->State(), TableSetState::Insert);
    click("BitBtn18");

    // Conversions: a divisor of 1/3 opened with F2 and left by Enter and Down stays exact.
    database.execute("delete from CONVUNID");
    // The divisor 1/3 cannot be shown exactly as text. If the shown text were written back, the
    // stored double would change, so an exact comparison catches any write.
    database.execute("insert into CONVUNID values ('a', 'b', 1.0e0 / 3)");
    database.execute("insert into CONVUNID values ('c', 'd', 2)");
    DM->ConvUnid->Close(); // left open by its editor; read the new rows
    click("BotConvUnid");
    unlockWithPassword("QVT507318");
    DBGrid* conversions = grid("DBGrid13");
    conversions->setCurrentIndex(conversions->model()->index(0, 2));
    ASSERT_EQ(conversions->currentField(), "DIVISOR");
    press(conversions, Qt::Key_F2);
    ASSERT_TRUE(cellEditorOpen(conversions));
    press(conversions, Qt::Key_Return);
    // Enter closes the cell editor without marking the record modified when nothing was typed.
    EXPECT_FALSE(conversions->dataSet()->Modified());
    press(conversions, Qt::Key_Down);
    // Down moves to the second record; RecNo 1 shows RecNo counts from 0 here.
    EXPECT_EQ(conversions->dataSet()->RecNo(), 1);
    const Value divisor = database.query("select DIVISOR from CONVUNID where UNIDORIG = 'a'")[0][0];
    // get<double> yields nothing when the value is not a double, so its presence is asserted
    // before it is dereferenced.
    ASSERT_TRUE(divisor.get<double>());
    EXPECT_EQ(*divisor.get<double>(), 1.0 / 3);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

// Insert on row 2 puts a blank row at index 2 and moves the former third row down to index 3.
TEST_F(UnitsEditors, InsertAddsTheRowBeforeTheCurrentOne) {
    click("BotUso");
    DBGrid* uses = grid("DBGrid16");
    TableSet& set = *uses->dataSet();
    const int rows = uses->model()->rowCount();
    ASSERT_GE(rows, 3);
    const QString third = set.valueAt(2, 0).toText();
    uses->setCurrentIndex(uses->model()->index(2, 0));
    press(uses, Qt::Key_Insert);
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.RecNo(), 2);
    EXPECT_EQ(uses->currentIndex().row(), 2);
    EXPECT_EQ(uses->model()->index(2, 0).data().toString(), "");
    EXPECT_EQ(uses->model()->index(3, 0).data().toString(), third);

    typeIntoCell(uses, "AAA NOVO");
    press(uses, Qt::Key_Return);
    press(uses, Qt::Key_Down); // posts; the reload sorts it into its place
    EXPECT_EQ(scalar("select count(*) from USO where USO = 'AAA NOVO'"), "1");
    // After the post the set is read again in its order, so "AAA NOVO" comes first, ahead of the
    // seeded uses.
    EXPECT_EQ(set.valueAt(0, 0).toText(), "AAA NOVO");
    EXPECT_EQ(uses->model()->rowCount(), rows + 1);
}
