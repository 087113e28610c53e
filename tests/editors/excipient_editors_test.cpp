/*
 * Tests the two excipient editors opened from the table menu: the priorities grid over EXCIPIEN
 * and the default-excipient combo box over EXCIPCOR. The fixture replaces whatever the demo holds
 * with three excipient components, two of them in EXCIPIEN with priorities 1 and 2, and AMIDO as
 * default, so expected lists are fixed. Helpers read the tables back as "name|code|priority" lines
 * with "-" for null, and drive the reload button through a message-box answerer that records the
 * texts shown. The tests cover keyboard movement and pick-list editing in the grid, the reload and
 * its failure path, and picking or typing a default.
 */
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QWheelEvent>

namespace {

// The exact confirmation text, compared with what the answerer recorded; the embedded newline is
// part of it.
const char* const reloadQuestion =
    "Tem certeza que deseja recarregar a tabela? \nAo recarregar a tabela, todos os dados inclusive a "
    "prioridade do excipiente será apagada.";

// Three excipient components, two of them in EXCIPIEN, one default; whatever the demo
// holds.
class ExcipientEditors : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Deletes come first so nothing from the demo remains in the three tables; TALCO is an
        // excipient component left out of EXCIPIEN, so only a reload brings it in.
        for (const char* sql :
             {"delete from EXCIPIEN", "delete from EXCIPCOR", "delete from COMPONEN where GRUPO = 'EXC'",
              "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('1001', 'AMIDO', 'EXC')",
              "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('1002', 'CELULOSE MICROCRISTALINA', "
              "'EXC')",
              "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('1003', 'TALCO', 'EXC')",
              "insert into EXCIPIEN values ('AMIDO', '1001', 1)",
              "insert into EXCIPIEN values ('CELULOSE MICROCRISTALINA', '1002', 2)",
              "insert into EXCIPCOR values ('AMIDO', '1001')"})
            database.execute(sql);
    }
    // Ordered by name so results don't depend on storage order; coalesce keeps a null from making
    // the whole concatenated line null, e.g. TALCO without a priority gives "TALCO|1003|-".
    QStringList excipients() {
        return rows("select EXCIPIENTE || '|' || coalesce(CODIGO, '-') || '|' || coalesce(PRIORIDADE, '-') "
                    "from EXCIPIEN order by EXCIPIENTE");
    }
    QStringList defaults() {
        // No order by: the tests expect at most one row here.
        return rows("select coalesce(EXCIPIENTECORR, '-') || '|' || coalesce(CODIGO, '-') from EXCIPCOR");
    }
    void addExcipientComponent(const QString& code, const QString& name) {
        // Values are bound as parameters, so names with quotes, or an empty name, need no
        // escaping.
        database.execute("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values (?, ?, 'EXC')",
                         {Value(code), Value(name)});
    }
    // The answerer is created before the click and kept until it returns; its recorded texts are
    // copied out before it is destroyed.
    void reload(QMessageBox::StandardButton answer, QStringList* texts = nullptr) {
        MessageBoxAnswerer boxes(answer);
        click("btn_1");
        if (texts) *texts = boxes.texts;
    }
    // The pick list open in a cell of `grid`, or null.
    static QComboBox* openList(DBGrid* grid) {
        // Only a visible combo box counts, so a hidden one left in the viewport is not returned.
        for (QComboBox* box : grid->viewport()->findChildren<QComboBox*>())
            if (box->isVisible()) return box;
        return nullptr;
    }
    DBComboBox* defaultBox() { return editors->control<DBComboBox>("DBCExcipCor"); }
};

} // namespace

TEST_F(ExcipientEditors, PrioritiesEditorOpensLeavesOpenAndStepsWithEnter) {
    click("BotExcipien");
    QFrame* panel = editors->panel("PainelTabExcipientes");
    ASSERT_TRUE(panel->isVisible());
    // The priorities editor fills the whole window, unlike the default-excipient panel with its
    // fixed rectangle.
    EXPECT_EQ(panel->geometry(), window->rect());
    EXPECT_FALSE(menuEnabled());
    DBGrid* g = grid("DBGrid1");
    EXPECT_EQ(QApplication::focusWidget(), g);
    EXPECT_FALSE(g->locked());
    EXPECT_EQ(g->columnTitle(0), "Descrição");
    EXPECT_EQ(g->columnTitle(1), "Código");
    EXPECT_EQ(g->columnTitle(2), "Prioridade");
    bool noteShown = false;
    for (QLabel* label : panel->findChildren<QLabel*>())
        noteShown |= label->text() ==
                     "O preenchimento da relação de excipientes acima é feito em \"Cadastros / "
                     "Componentes / Excipientes\".";
    EXPECT_TRUE(noteShown);

    // The name and the code are read-only; Enter goes between them and stays in the
    // priority, where a number is typed or picked.
    g->selectDataColumn(0);
    // Typing into the read-only name column must not open a cell editor.
    typeIntoCell(g, "X");
    EXPECT_FALSE(cellEditorOpen(g));
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "CODIGO");
    // From the code column Return wraps back to the name instead of going on to the priority.
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "EXCIPIENTE");
    g->selectDataColumn(2);
    typeIntoCell(g, "7");
    // In the priority column Return keeps the current field after taking the typed value.
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "PRIORIDADE");

    // Left open with the row still in edit: the typed priority replaced the old one
    // and waits there to be posted.
    click("BitBtn1");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(menuEnabled());
    // Closing the editor does not post: the table set stays active in Edit with 7 in memory, while
    // the database still shows priority 1.
    EXPECT_TRUE(DM->Excipientes->Active());
    EXPECT_EQ(DM->Excipientes->State(), TableSetState::Edit);
    EXPECT_EQ(DM->Excipientes->FieldByName("PRIORIDADE").AsString(), "7");
    EXPECT_EQ(excipients(), (QStringList{"AMIDO|1001|1", "CELULOSE MICROCRISTALINA|1002|2"}));
}

// With its list closed, Up and Down leave a pick-list cell and move the row; only a
// choice in the open list (Alt+Down, F4) changes the value.
TEST_F(ExcipientEditors, PriorityPickListChangesOnlyByAChoiceInItsOpenList) {
    click("BotExcipien");
    DBGrid* g = grid("DBGrid1");
    TableSet& set = *DM->Excipientes;
    set.First(); // AMIDO, priority 1
    g->setFocus();
    g->selectDataColumn(2);
    // Both ways of dropping the list run through the same steps, and each pass resets the data at
    // its end.
    for (const auto opens : {QKeyCombination(Qt::AltModifier, Qt::Key_Down), QKeyCombination(Qt::Key_F4)}) {
        // F2 opens the cell editor, which must be a combo box in the grid's viewport.
        press(g, Qt::Key_F2);
        QComboBox* box = openList(g);
        ASSERT_NE(box, nullptr);
        press(g, opens.key(), opens.keyboardModifiers());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
        box->view()->setCurrentIndex(box->model()->index(6, 0)); // "7"
        QTest::keyClick(box->view(), Qt::Key_Return);
        // The popup may close only after the key is handled, so the test waits for it instead of
        // checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }));
        EXPECT_EQ(box->currentText(), "7");
        // Down leaves the cell with the choice and goes to the next row.
        press(g, Qt::Key_Down);
        EXPECT_FALSE(cellEditorOpen(g));
        // RecNo counts from 0, so 1 is the second row; leaving AMIDO posted the choice, which the
        // database already shows as 7.
        EXPECT_EQ(set.RecNo(), 1);
        EXPECT_EQ(excipients(), (QStringList{"AMIDO|1001|7", "CELULOSE MICROCRISTALINA|1002|2"}));
        press(g, Qt::Key_Up);
        EXPECT_EQ(set.RecNo(), 0);
        // The database row is reset directly, then the in-memory edit is cancelled and the set
        // refreshed so the next pass starts again from priority 1 on the first row.
        database.execute("update EXCIPIEN set PRIORIDADE = 1 where EXCIPIENTE = 'AMIDO'");
        set.Cancel();
        set.Refresh();
        set.First();
    }
    // Up and Down in the closed list, and the wheel over it, change nothing.
    press(g, Qt::Key_F2);
    // With the list closed, Down leaves the cell and moves to the next row rather than stepping
    // the value.
    press(g, Qt::Key_Down);
    EXPECT_EQ(set.RecNo(), 1);
    press(g, Qt::Key_F2);
    press(g, Qt::Key_Up);
    EXPECT_EQ(set.RecNo(), 0);
    press(g, Qt::Key_F2);
    QComboBox* box = openList(g);
    ASSERT_NE(box, nullptr);
    // One downward wheel notch (angle delta -120) sent straight to the box must leave its value at
    // 1.
    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->currentText(), "1");
    // Escape closes the cell editor and Down then leaves the row, so any change would have been
    // posted and shown by the query.
    press(g, Qt::Key_Escape);
    press(g, Qt::Key_Down);
    EXPECT_EQ(excipients(), (QStringList{"AMIDO|1001|1", "CELULOSE MICROCRISTALINA|1002|2"}));
}

TEST_F(ExcipientEditors, ReloadAsksAndRebuildsFromTheExcipientComponents) {
    // A component with an empty name, which the reload must leave out.
    addExcipientComponent("1004", "");
    click("BotExcipien");
    const QStringList before = excipients();

    QStringList asked;
    // Answering No leaves both the table and the grid's two rows untouched.
    reload(QMessageBox::No, &asked);
    EXPECT_EQ(asked, QStringList{reloadQuestion});
    EXPECT_EQ(excipients(), before);
    EXPECT_EQ(grid("DBGrid1")->model()->rowCount(), 2);

    // Kept to check that the keyboard returns to the same widget after the reload.
    QWidget* focused = window->focusWidget();
    ASSERT_NE(focused, nullptr);
    reload(QMessageBox::Yes);
    // The reload rebuilds from every named excipient component with priorities cleared, so the
    // earlier 1 and 2 are lost.
    const QStringList reloaded{"AMIDO|1001|-", "CELULOSE MICROCRISTALINA|1002|-", "TALCO|1003|-"};
    EXPECT_EQ(excipients(), reloaded) << "no priorities, the nameless component left out";
    EXPECT_TRUE(DM->Excipientes->Active());
    EXPECT_EQ(grid("DBGrid1")->model()->rowCount(), 3);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->focusWidget(), focused) << "the keyboard goes back where it was";

    // With no excipient components left, the reload empties the table rather than failing.
    database.execute("delete from COMPONEN where GRUPO = 'EXC'");
    reload(QMessageBox::Yes);
    EXPECT_EQ(excipients(), QStringList{});
}

TEST_F(ExcipientEditors, TheWindowTakesNoInputWhileTheReloadRunsAndAFailureKeepsTheOldTable) {
    // Adds 300 components in one statement so the reload runs long enough for timer events to
    // arrive during it; with the three from SetUp the rebuilt table has 303 rows.
    database.execute("execute block as declare i integer = 0; begin while (i < 300) do begin "
                     "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('X' || :i, 'EXCIPIENTE ' || "
                     "lpad(:i, 3, '0'), 'EXC'); i = i + 1; end end");
    click("BotExcipien");
    // Clicks on "Sair" arrive while the reload runs.
    int clicksTried = 0;
    bool enabledMeanwhile = false;
    QTimer clicker;
    // An interval of 0 fires on every pass of the event loop, so clicks are tried as often as
    // events get through during the reload.
    clicker.setInterval(0);
    // While the reload runs, which the wait cursor tells.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Acts only while the wait cursor is set, so clicks before or after the reload are not
        // counted.
        if (!QApplication::overrideCursor()) return;
        ++clicksTried;
        enabledMeanwhile |= window->isEnabled();
        QTest::mouseClick(editors->control<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    {
        MessageBoxAnswerer boxes(QMessageBox::Yes);
        // Started by a zero-delay single shot, so it begins once events are processed inside the
        // reload that the next line starts.
        QTimer::singleShot(0, [&] { clicker.start(); });
        click("btn_1");
        clicker.stop();
    }
    EXPECT_GT(clicksTried, 0) << "the window handled no events during the reload";
    // The window must have been disabled at every moment a click was tried.
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(editors->panel("PainelTabExcipientes")->isVisible()) << "no click went through";
    EXPECT_EQ(excipients().size(), 303);

    // Two names alike in their first 40 characters clash on the key part way.
    const QStringList before = excipients();
    addExcipientComponent("Y1", "EXCIPIENTE 150 COM UM NOME MUITO COMPRIDO A");
    addExcipientComponent("Y2", "EXCIPIENTE 150 COM UM NOME MUITO COMPRIDO B");
    QStringList shown;
    reload(QMessageBox::Yes, &shown);
    // Two boxes: the question, then the failure; only the count and the question's text are
    // checked.
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_EQ(shown[0], reloadQuestion);
    // The table keeps its 303 earlier rows, so nothing the failed rebuild wrote remains.
    EXPECT_EQ(excipients(), before);
    EXPECT_EQ(grid("DBGrid1")->model()->rowCount(), 303) << "the grid shows the table as it stayed";
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(ExcipientEditors, DefaultExcipientIsPickedFromTheListAndSavedWithItsCode) {
    database.execute("delete from EXCIPCOR");
    // A name with an accent and a doubled quote checks the list's order and that the name survives
    // the round trip; its priority is null.
    database.execute("insert into EXCIPIEN values ('Ágar d''água', '1009', null)");
    click("BotExcipcorr");
    QFrame* panel = editors->panel("PainelExcipC");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(145, 126, 493, 159));
    EXPECT_FALSE(menuEnabled());
    DBComboBox* box = defaultBox();
    EXPECT_EQ(QApplication::focusWidget(), box);
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    // The accented name sorts after the plain uppercase ones.
    EXPECT_EQ(listed, (QStringList{"AMIDO", "CELULOSE MICROCRISTALINA", "Ágar d'água"})) << "in name order";
    EXPECT_EQ(DM->ExcipCor->State(), TableSetState::Insert) << "an empty table gets a row";
    // Opening the default editor leaves the priorities table set closed.
    EXPECT_FALSE(DM->Excipientes->Active());

    box->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is raised by hand as a user's pick
    // would.
    box->activated(2);
    click("BitBtn2");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_FALSE(DM->ExcipCor->Active());
    // Saved with the code 1009 looked up from EXCIPIEN for the picked name.
    EXPECT_EQ(defaults(), QStringList{"Ágar d'água|1009"});

    // A name typed that isn't an excipient is kept, without a code.
    click("BotExcipcorr");
    EXPECT_EQ(defaultBox()->currentText(), "Ágar d'água");
    // Selecting all first makes the typed name replace the previous one instead of adding to it.
    defaultBox()->lineEdit()->selectAll();
    QTest::keyClicks(defaultBox()->lineEdit(), "Lactose");
    click("BitBtn2");
    // The code is null, shown as "-", because "Lactose" matches no excipient name.
    EXPECT_EQ(defaults(), QStringList{"Lactose|-"});
}
