/*
 * Checks that a screen described as data becomes working data-aware controls: navigators, a field
 * box, grids and a drop-down, each bound to its own table set. SetUp fills one EditorScreen and
 * one EditorInstance, and buildScreen turns them into the panel whose children the tests look up
 * by object name. Before standardOpen runs, the editor's set is closed and every navigator button
 * is off, so tests that drive the editor's row call standardOpen first. The tests then click and
 * type into the widgets and check the table sets' state and position, and read the database back
 * through scalar queries.
 */
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_combo_box.h"
#include "editors/dosage/pattern/db_edit.h"
#include "editors/dosage/pattern/db_navigator.h"
#include "editors/dosage/pattern/editor_screens.h"

#include <QHeaderView>
#include <QLineEdit>

namespace {

// A screen of the shape the posology, special-situation and excipient editors take:
// navigators, a drop-down box and grids over different table sets side by side.
class ScreenControls : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        using enum NavigatorButton;
        // DBNavigator2, DBEdit1 and dbgrd1 name no tableSet, and the first test shows them moving
        // with TabPoso, the editor's set; DBGrid2, DBNavigator1 and DBCExcipCor name sets of their
        // own. Each navigator lists only the buttons it is to show.
        screen = {.panel = "PainelTeste",
                  .title = "Teste",
                  .controls = {{.kind = ControlKind::Navigator,
                                .name = "DBNavigator2",
                                .bounds = {23, 50, 728, 25},
                                .navigator = {Prior, Next, Insert, Delete, Edit, Post, Cancel}},
                               {.kind = ControlKind::FieldBox,
                                .name = "DBEdit1",
                                .bounds = {23, 114, 81, 24},
                                .field = "CODIGO"},
                               {.kind = ControlKind::Grid,
                                .name = "dbgrd1",
                                .bounds = {22, 144, 360, 345},
                                .columns = {{"CODIGO", "", 60}, {"POSOLOGIA", "", 280}},
                                .grid = {.titles = false, .rowSelect = true, .readOnly = true}},
                               {.kind = ControlKind::Grid,
                                .name = "DBGrid2",
                                .bounds = {400, 144, 200, 345},
                                .tableSet = "Listas",
                                .columns = {{"LISTA", "Lista", 63}}},
                               {.kind = ControlKind::Navigator,
                                .name = "DBNavigator1",
                                .bounds = {400, 90, 200, 25},
                                .tableSet = "Listas",
                                .navigator = {First, Last, Refresh}},
                               {.kind = ControlKind::DropDown,
                                .name = "DBCExcipCor",
                                .bounds = {10, 500, 473, 24},
                                .tableSet = "ExcipCor",
                                .field = "EXCIPIENTECORR",
                                .items = {"AMIDO", "CELULOSE MICROCRISTALINA", "TALCO"}}}};
        // TabPoso here is the set that standardOpen opens and leaves in Edit, as the tests check
        // after each call.
        editor = {.menuButton = "BotTabPoso",
                  .panel = "PainelTeste",
                  .container = Container::Menu,
                  .bounds = {20, 50, 589, 337},
                  .fills = true,
                  .lockTarget = 0,
                  .tableSet = "TabPoso",
                  .focusControl = nullptr,
                  .exits = {}};
        // Both descriptions must be filled before this call; every lookup in the tests searches
        // the returned frame.
        panel = editors->buildScreen(screen, editor);
    }

    // Looks the control up by object name and type among the panel's descendants. If nothing
    // matches, it records a non-fatal failure that carries the name and returns nullptr.
    template <typename Control> Control* control(const char* name) {
        Control* found = panel->findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* navigator, NavigatorButton kind) {
        return control<DBNavigator>(navigator)->button(kind);
    }
    // Gives the object names of the enabled buttons in the order findChildren returns them, so
    // comparing against a list checks the order as well as the members.
    QStringList enabled(const char* navigator) {
        QStringList names;
        for (QPushButton* b : control<DBNavigator>(navigator)->findChildren<QPushButton*>())
            if (b->isEnabled()) names << b->objectName();
        return names;
    }

    EditorScreen screen;
    EditorInstance editor;
    // Stays null until SetUp builds the screen.
    QFrame* panel = nullptr;
};

} // namespace

TEST_F(ScreenControls, NavigatorShowsItsButtonsAndRunsTheirOperations) {
    QStringList shown;
    for (QPushButton* b : control<DBNavigator>("DBNavigator2")->findChildren<QPushButton*>())
        shown << b->objectName();
    // Only the seven kinds listed for DBNavigator2 are created, and they come in the listed order.
    EXPECT_EQ(shown, (QStringList{"prior", "next", "insert", "delete", "edit", "post", "cancel"}));
    EXPECT_TRUE(enabled("DBNavigator2").isEmpty()) << "the set is closed";

    editors->standardOpen(editor);
    TableSet& poso = *DM->TabPoso;
    ASSERT_EQ(poso.State(), TableSetState::Edit);
    // In Edit on the first row, prior is off because there is nothing before row 0. Edit is off
    // because the row is already being edited, and post and cancel are on.
    EXPECT_EQ(enabled("DBNavigator2"), (QStringList{"next", "insert", "delete", "post", "cancel"}));

    // Moving drops the untouched edit; the grid over the set follows, the other stays.
    DBGrid* posologies = control<DBGrid>("dbgrd1");
    DBGrid* lists = control<DBGrid>("DBGrid2");
    DM->Listas->Open();
    // The demo table holds rows 001 and 002. Next moves from RecNo 0 to 1, the last row, so next
    // turns off as well. The untouched edit ends, which puts edit back on and turns post and
    // cancel off.
    button("DBNavigator2", NavigatorButton::Next)->click();
    EXPECT_EQ(poso.RecNo(), 1);
    EXPECT_EQ(posologies->currentIndex().row(), 1);
    // DBGrid2 is bound to Listas, so it keeps row 0 while TabPoso moves.
    EXPECT_EQ(lists->currentIndex().row(), 0);
    EXPECT_EQ(control<DBEdit>("DBEdit1")->text(), "002");
    EXPECT_EQ(enabled("DBNavigator2"), (QStringList{"prior", "insert", "delete", "edit"}));

    // What is being typed in a box goes into the row before the post.
    button("DBNavigator2", NavigatorButton::Insert)->click();
    EXPECT_EQ(poso.State(), TableSetState::Insert);
    control<DBEdit>("DBEdit1")->setFocus();
    // The keys stay in the box with focus on it, and Post is clicked straight away. The count of 1
    // below shows that the text reached the row before it was written.
    QTest::keyClicks(control<DBEdit>("DBEdit1"), "003");
    button("DBNavigator2", NavigatorButton::Post)->click();
    EXPECT_EQ(scalar("select count(*) from TABPOSO where CODIGO = '003'"), "1");
    EXPECT_EQ(QApplication::focusWidget(), control<DBEdit>("DBEdit1")) << "the keyboard comes back";

    // Cancel drops the typing; Delete asks first.
    ASSERT_TRUE(poso.FindKey({Value("001")}));
    // The set is on 001, found by key. Edit, then typing 999 over the whole text, then Cancel must
    // give the box back the stored 001.
    button("DBNavigator2", NavigatorButton::Edit)->click();
    control<DBEdit>("DBEdit1")->selectAll();
    QTest::keyClicks(control<DBEdit>("DBEdit1"), "999");
    button("DBNavigator2", NavigatorButton::Cancel)->click();
    EXPECT_EQ(control<DBEdit>("DBEdit1")->text(), "001");
    // The Delete click blocks in the confirmation's modal loop. The timer therefore fires inside
    // that loop and rejects the box, and the row count stays 3 (001, 002, 003).
    QTimer::singleShot(100, [] {
        if (auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) ask->reject();
    });
    button("DBNavigator2", NavigatorButton::Delete)->click(); // answered Cancel: nothing goes
    EXPECT_EQ(scalar("select count(*) from TABPOSO"), "3");
    {
        // The answerer records each message box shown while it is in scope. Here the confirmation
        // goes through, and the current row, 001, is deleted.
        MessageBoxAnswerer boxes;
        button("DBNavigator2", NavigatorButton::Delete)->click();
        EXPECT_EQ(boxes.texts, QStringList{"Delete record?"});
    }
    EXPECT_EQ(scalar("select list(CODIGO) from TABPOSO"), "002,003");
}

// Every button shows a picture of its own, drawn without any font: no font that every
// machine has holds all of the signs a navigator needs.
TEST_F(ScreenControls, NavigatorButtonsShowPicturesThatNeedNoFont) {
    using enum NavigatorButton;
    // A navigator built on its own and bound to TabPoso with all ten kinds, so that every picture
    // is checked.
    DBNavigator navigator;
    navigator.bind(DM->TabPoso->DS(),
                   {First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh});
    std::vector<QImage> pictures;
    for (QPushButton* b : navigator.findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->text().isEmpty());
        ASSERT_FALSE(b->icon().isNull());
        // The icon is rendered at 16 by 16. Pixels with alpha above 128 count as drawn, and more
        // than 10 of them means a picture is actually there.
        const QImage picture = b->icon().pixmap(16, 16).toImage();
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(drawn, 10);
        // Each picture is compared with every earlier one, so all ten must differ from each other.
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << "each button its own picture";
        pictures.push_back(picture);
    }
    EXPECT_EQ(pictures.size(), 10u);
}

TEST_F(ScreenControls, GridsAndNavigatorsOverAnotherSetKeepToIt) {
    editors->standardOpen(editor);
    DM->Listas->Open();
    DBGrid* lists = control<DBGrid>("DBGrid2");
    EXPECT_EQ(lists->dataSet(), DM->Listas);
    EXPECT_EQ(lists->columnTitle(0), "Lista");
    // With Listas open on its first row, first is off and only last and refresh of DBNavigator1's
    // three buttons are enabled.
    EXPECT_EQ(enabled("DBNavigator1"), (QStringList{"last", "refresh"}));
    button("DBNavigator1", NavigatorButton::Last)->click();
    // The last row's index is RecordCount minus 1, because rows count from 0.
    EXPECT_EQ(lists->currentIndex().row(), DM->Listas->RecordCount() - 1);
    EXPECT_EQ(DM->TabPoso->RecNo(), 0);
    EXPECT_EQ(DM->TabPoso->State(), TableSetState::Edit) << "the editor's row is left alone";

    // Typed into the second grid, written to its own table; the text of the open
    // cell editor goes into the row before the navigator moves on.
    lists->selectDataColumn(0);
    // typeIntoCell leaves the cell editor open, as the next line asserts. So the navigator click
    // below is what has to carry the typed text into the row.
    typeIntoCell(lists, "B9");
    ASSERT_TRUE(cellEditorOpen(lists));
    button("DBNavigator1", NavigatorButton::First)->click();
    EXPECT_EQ(scalar("select count(*) from LISTAS where LISTA = 'B9'"), "1");
    EXPECT_EQ(QApplication::focusWidget(), lists);

    // Refresh shows what another program of the suite added meanwhile.
    const int before = lists->model()->rowCount();
    // The row is written straight to the database, past the Listas set. Only Refresh can make the
    // grid show it.
    database.execute("insert into LISTAS values ('Z1', 'outra')");
    button("DBNavigator1", NavigatorButton::Refresh)->click();
    EXPECT_EQ(lists->model()->rowCount(), before + 1);

    // The read-only grid: no titles, whole rows, no editing, in the panel's colour.
    DBGrid* posologies = control<DBGrid>("dbgrd1");
    // These follow the SetUp flags for dbgrd1: titles off, rowSelect on and readOnly on.
    EXPECT_FALSE(posologies->horizontalHeader()->isVisible());
    EXPECT_EQ(posologies->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(posologies->locked());
    // The grid's base colour matches the panel's background, so the grid shows in the panel's
    // colour.
    EXPECT_EQ(posologies->palette().color(QPalette::Base), panel->palette().color(panel->backgroundRole()));
    EXPECT_FALSE(editors->editLock()->guards("dbgrd1")) << "no lock opens it";
}

TEST_F(ScreenControls, DropDownStoresAPickedEntryOrTypedTextUpToTheFieldSize) {
    editors->standardOpen(editor);
    TableSet& current = *DM->ExcipCor;
    current.Open();
    current.Edit();
    auto* box = control<DBComboBox>("DBCExcipCor");
    // The list holds the three SetUp entries in their given order, so index 1 is the second one.
    EXPECT_EQ(box->currentText(), "AMIDO");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(1), "CELULOSE MICROCRISTALINA");

    box->setFocus();
    // Focus leaves the box without a key pressed, so the row must not become Modified.
    control<DBEdit>("DBEdit1")->setFocus(); // left without typing: the row stays untouched
    EXPECT_FALSE(current.Modified());
    box->setFocus();
    // Down moves from AMIDO at index 0 to index 1. The field takes the new entry at once, before
    // focus leaves the box.
    QTest::keyClick(box, Qt::Key_Down); // the next entry of the list
    EXPECT_EQ(current.FieldByName("EXCIPIENTECORR").AsString(), "CELULOSE MICROCRISTALINA");

    box->lineEdit()->selectAll();
    // The text typed is 8 characters of "LACTOSE " plus 40 X, which makes 48. The check below
    // expects 8 plus 32, which is 40, once focus leaves the box.
    QTest::keyClicks(box->lineEdit(), "LACTOSE " + QString(40, 'X'));
    control<DBEdit>("DBEdit1")->setFocus(); // leaving the box stores the text
    EXPECT_EQ(current.FieldByName("EXCIPIENTECORR").AsString(), "LACTOSE " + QString(32, 'X'));
    EXPECT_EQ(box->count(), 3) << "typed text is not added to the list";

    // A list filled at run time keeps the row's text shown.
    box->setItems({"LACTOSE", "TALCO"});
    // After setItems the list holds only the two new entries. The text stored in the field is in
    // neither of them, yet it stays shown.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), "LACTOSE " + QString(32, 'X'));
    // Post writes the 40-character value; the select reads it back from EXCIPCOR.
    current.Post();
    EXPECT_EQ(scalar("select EXCIPIENTECORR from EXCIPCOR"), "LACTOSE " + QString(32, 'X'));
}
