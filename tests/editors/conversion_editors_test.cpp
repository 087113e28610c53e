/*
 * Tests the two unit-conversion editors, which edit the per-milligram table UIXGR or the per-gram
 * table UIXGRAMA depending on the configured conversion mode. ConversionEditors writes mode() into
 * the configuration and resets both tables to the same two substances, so each expectation is a
 * fixed list of "name|unit|quantity" rows read back through perMilligram and perGram. GramMode
 * switches to the gram mode and seeds the components that the name check looks up. In that mode,
 * leaving the editor or closing the window rewrites UIXGR from UIXGRAMA at a thousandth of each
 * quantity: 3330 per gram becomes 3.33 per milligram. The tests drive every control through the
 * keyboard focus, as a user would.
 */
#include "editor_fixture.h"
#include "editors/dosage/pattern/edit_box.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

// The exact text the editor is expected to show when UIXGR lacks the UNID column; the last test
// compares the whole message box text against it.
const char* const missingUnitColumn =
    "Favor solicitar ao suporte técnico da Quelvora Sistemas a inclusão o campo UNID VARCHAR(10) nas tabelas "
    "UIxGR e UIxGRAMA antes de continuar.";

// Both conversion tables hold the same two substances, whatever the demo holds.
class ConversionEditors : public EditorFixture {
protected:
    // An empty mode is the milligram mode: with it, the main window's button reads "Conversão para
    // mg", while "ui/g" makes it "Conversão para g".
    void configure() override { configuracao().ModoConversao = mode(); }
    // Each per-gram row is the matching per-milligram row times a thousand (3.33 against 3330,
    // 40000 against 40000000), so a rebuild leaves both substances unchanged and only included
    // rows show up as differences.
    void SetUp() override {
        EditorFixture::SetUp();
        database.execute("delete from UIXGR");
        database.execute("delete from UIXGRAMA");
        database.execute("insert into UIXGR values ('VITAMINA A', 3.33, 'UI')");
        database.execute("insert into UIXGR values ('VITAMINA D3', 40000, 'UI')");
        database.execute("insert into UIXGRAMA values ('VITAMINA A', 3330, 'UI')");
        database.execute("insert into UIXGRAMA values ('VITAMINA D3', 40000000, 'UI')");
    }
    virtual QString mode() const { return ""; }

    EditBox* box(const char* name) { return editors->control<EditBox>(name); }
    // Returns an empty name when nothing has focus, so a focus check fails its expectation instead
    // of dereferencing null.
    QWidget* focus() const { return QApplication::focusWidget(); }
    QString focusName() const { return focus() ? focus()->objectName() : QString(); }
    // Where the keyboard is, a key as the user presses it.
    void key(Qt::Key pressed) { QTest::keyClick(focus(), pressed); }
    // Sends the text to whatever widget has focus at that moment, so the caller must move the
    // focus to the intended box first.
    void type(const QString& text) { QTest::keyClicks(focus(), text); }
    // Nulls read as "-" so a missing unit or quantity still yields a row. The expectations rely on
    // this ordering putting upper-case names before mixed-case ones: "VITAMINA D3" comes before
    // "Vitamina A".
    QStringList perMilligram() {
        return rows("select VITAMINA || '|' || coalesce(UNID, '-') || '|' || coalesce(QDEGR, '-') from UIXGR "
                    "order by VITAMINA");
    }
    QStringList perGram() {
        return rows("select VITAMINA || '|' || coalesce(UNID, '-') || '|' || coalesce(QDEGRAMA, '-') from "
                    "UIXGRAMA order by VITAMINA");
    }
};

class GramMode : public ConversionEditors {
protected:
    QString mode() const override { return "ui/g"; }
    // Known components for the name check: two raw materials (GRUPO 'MP') and one excipient.
    // "vitamina b" then falls between Vitamina A and Vitamina E, and Zinco shows that the check
    // accepts a name outside the raw materials.
    void SetUp() override {
        ConversionEditors::SetUp();
        database.execute("delete from COMPONEN where COMPONENTE starting with 'Vitamina'");
        database.execute(
            "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('9001', 'Vitamina A', 'MP')");
        database.execute(
            "insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('9002', 'Vitamina E', 'MP')");
        database.execute("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('9003', 'Zinco', 'EXC')");
    }
    // Opens the inclusion panel and stops the helper if the panel did not appear; every test that
    // types into the inclusion boxes calls this first.
    void include() {
        click("BitBtn21");
        ASSERT_TRUE(editors->control<QFrame>("PainelIncluir")->isVisible());
    }
};

} // namespace

// Return walks name, unit, quantity and the save button in that order. The saved gram row becomes
// the current row, and closing the editor rebuilds UIXGR with 500 / 1000 = 0.50.
TEST_F(GramMode, IncludedRowIsSavedAndUixgrGetsAThousandth) {
    ASSERT_EQ(window->BotUIXGR->text(), "Conversão para g");
    click("BotUIXGR");
    QFrame* panel = editors->panel("PainelUIporGRAMA");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), window->rect()) << "fills the window";
    EXPECT_EQ(focusName(), "DBGrid4");
    EXPECT_FALSE(menuEnabled());
    EXPECT_TRUE(lockedInPanelColour(grid("DBGrid4")));
    // The conversion lock starts aimed at the per-gram grid, which is why that grid shows in the
    // locked colour.
    EXPECT_EQ(editors->conversionLock()->lockTarget(), 2);

    include();
    EXPECT_EQ(editors->control<QFrame>("PainelIncluir")->geometry(), grid("DBGrid4")->geometry());
    EXPECT_EQ(focusName(), "EditComponente");
    EXPECT_FALSE(editors->control<QPushButton>("BitBtn20")->isEnabled());
    EXPECT_FALSE(editors->control<QPushButton>("BitBtn21")->isEnabled());

    type("vitamina a"); // checked as "Vitamina A", which the box then shows
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "EditUnid");
    EXPECT_EQ(box("EditComponente")->text(), "Vitamina A");
    EXPECT_FALSE(grid("DBGrid9")->isVisible());
    // The unit box already holds "UI" when the name check passes, so a single Return accepts it.
    EXPECT_EQ(box("EditUnid")->text(), "UI");
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "EditQde");
    type("500");
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "BitBtn22");
    key(Qt::Key_Return);

    EXPECT_FALSE(editors->control<QFrame>("PainelIncluir")->isVisible());
    EXPECT_TRUE(editors->control<QPushButton>("BitBtn20")->isEnabled());
    EXPECT_EQ(DM->UIXGRAMA->FieldByName("VITAMINA").AsString(), "Vitamina A") << "the new row is current";
    EXPECT_EQ(perGram(),
              (QStringList{"VITAMINA A|UI|3330.00", "VITAMINA D3|UI|40000000.00", "Vitamina A|UI|500.00"}));

    // Closing the editor closes both table sets and triggers the rebuild that the next expectation
    // checks.
    click("BitBtn20");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_FALSE(DM->UIXGRAMA->Active());
    EXPECT_FALSE(DM->UIxGR->Active());
    EXPECT_EQ(perMilligram(),
              (QStringList{"VITAMINA A|UI|3.33", "VITAMINA D3|UI|40000.00", "Vitamina A|UI|0.50"}));
}

// A component named in another case, accented letters included, passes the check and
// the box takes the name as the component has it, which "Salvar" stores.
TEST_F(GramMode, ANameInAnotherCaseIsTheComponentAsStored) {
    click("BotUIXGR");
    include();
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {"acido bórico", "acido bórico"},
        {"ÁCIDO FÓLICO", "Ácido fólico"},
        {"VITAMINA E", "Vitamina E"},
        {"cafeína", "CAFEÍNA"},
    };
    // Each case is set directly into the box and checked with Return. A match moves the focus to
    // the unit box without opening the list and rewrites the box in the stored spelling, for
    // example "ÁCIDO FÓLICO" becomes "Ácido fólico".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        box("EditComponente")->setFocus();
        box("EditComponente")->setText(c.typed);
        key(Qt::Key_Return);
        EXPECT_FALSE(grid("DBGrid9")->isVisible());
        EXPECT_EQ(focusName(), "EditUnid");
        EXPECT_EQ(box("EditComponente")->text(), c.stored);
    }
    // Unit kept, quantity 2, then Return on the save button. The stored name is the last case's
    // "CAFEÍNA", found through the quantity because only the new row has 2.
    key(Qt::Key_Return);
    type("2");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_FALSE(editors->control<QFrame>("PainelIncluir")->isVisible());
    EXPECT_EQ(scalar("select VITAMINA || '|' || UNID || '|' || QDEGRAMA from UIXGRAMA where QDEGRAMA = 2"),
              "CAFEÍNA|UI|2.00");
}

// An unknown name opens a list of raw materials only, positioned on the first name at or after the
// typed one. Escape restores the box without changing what was typed.
TEST_F(GramMode, AnUnknownNameOpensTheRawMaterialsAtTheNearestName) {
    click("BotUIXGR");
    include();
    type("vitamina b");
    key(Qt::Key_Tab);
    DBGrid* list = grid("DBGrid9");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->geometry(), QRect(112, 120, 555, 321));
    EXPECT_EQ(focus(), list);
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), "Vitamina E")
        << "first at or after Vitamina B";
    // Comparing against the count of GRUPO 'MP' rows confirms that the excipient Zinco is filtered
    // out of the list.
    EXPECT_EQ(QString::number(list->model()->rowCount()),
              rows("select count(*) from COMPONEN where GRUPO = 'MP'").at(0))
        << "raw materials only";

    key(Qt::Key_Escape);
    EXPECT_EQ(focusName(), "EditComponente");
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(DM->CompNomes->Active());
    EXPECT_EQ(box("EditComponente")->text(), "vitamina b");

    // Leaving again checks again; a name with a quote goes as a value, not as SQL.
    box("EditComponente")->setText("Vitamina d'água");
    // The quote is passed as a value: "Vitamina d'água" falls between the two vitamins and lands
    // on Vitamina E, and Up followed by Return then picks Vitamina A.
    key(Qt::Key_Return);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), "Vitamina E");
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(box("EditComponente")->text(), "Vitamina A");
    EXPECT_EQ(focusName(), "EditUnid");
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(DM->CompNomes->Active());

    // Names longer than the column, or with letters the database's code page lacks,
    // are names like others: not found.
    for (const QString& odd : {QString(71, 'x'), QString::fromUtf8("Vitamina \u2713 \U0001F600")}) {
        MessageBoxAnswerer boxes;
        box("EditComponente")->setFocus();
        box("EditComponente")->setText(odd);
        key(Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
        EXPECT_TRUE(list->isVisible());
        key(Qt::Key_Escape);
    }

    // An excipient's exact name is no raw material, but the check takes any component.
    box("EditComponente")->setFocus();
    // The upper-case spelling of the excipient passes the check even though the list would not
    // offer it.
    box("EditComponente")->setText("ZINCO");
    key(Qt::Key_Return);
    EXPECT_EQ(focusName(), "EditUnid");
}

// An empty name, a missing quantity or a non-numeric quantity is refused by the save button with
// exactly one message. The panel stays open with UIXGRAMA still inserting, and only "Cancelar"
// drops that row.
TEST_F(GramMode, TheIncludePanelLeftEmptyOrWithBadValuesStoresNothing) {
    click("BotUIXGR");
    const QStringList before = perGram();
    include();
    key(Qt::Key_Return); // an empty name passes the check
    EXPECT_EQ(focusName(), "EditUnid");
    box("EditUnid")->clear();
    // Pasting through Ctrl+V must go through the same upper-casing as typed keys: "mcg" becomes
    // "MCG".
    QApplication::clipboard()->setText("mcg");
    QTest::keyClick(box("EditUnid"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box("EditUnid")->text(), "MCG") << "a pasted unit is upper case as a typed one";
    box("EditUnid")->clear();
    type("mg");
    EXPECT_EQ(box("EditUnid")->text(), "MG");
    {
        MessageBoxAnswerer boxes;
        // With an empty name, "MG" as the unit and no quantity, the save is refused and the
        // inserted row stays open.
        click("BitBtn22");
        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join('\n').toStdString() << " (shown once)";
    }
    EXPECT_TRUE(editors->control<QFrame>("PainelIncluir")->isVisible());
    EXPECT_FALSE(editors->control<QPushButton>("BitBtn20")->isEnabled());
    EXPECT_EQ(DM->UIXGRAMA->State(), TableSetState::Insert);

    // A quantity that is no number fails before the post.
    box("EditComponente")->setText("Zinco");
    box("EditQde")->setText("abc");
    {
        MessageBoxAnswerer boxes;
        click("BitBtn22");
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_TRUE(editors->control<QFrame>("PainelIncluir")->isVisible());
    EXPECT_EQ(DM->UIXGRAMA->State(), TableSetState::Insert);

    // "Cancelar" drops the row that failed, or the editor's "Salvar" would store it.
    click("BitBtn23");
    EXPECT_FALSE(editors->control<QFrame>("PainelIncluir")->isVisible());
    EXPECT_TRUE(editors->control<QPushButton>("BitBtn21")->isEnabled());
    EXPECT_NE(DM->UIXGRAMA->State(), TableSetState::Insert);
    {
        MessageBoxAnswerer boxes;
        // Closing the editor after "Cancelar" must raise no message, which shows that no pending
        // insert is left to post.
        click("BitBtn20");
        EXPECT_EQ(boxes.texts, QStringList{});
    }
    EXPECT_FALSE(editors->panel("PainelUIporGRAMA")->isVisible());
    EXPECT_EQ(perGram(), before);

    // The boxes keep what the last inclusion left; Cancelar right away stores nothing.
    click("BotUIXGR");
    include();
    EXPECT_EQ(box("EditUnid")->text(), "MG");
    click("BitBtn23");
    EXPECT_EQ(perGram(), before);
}

// The extra gram row of 15 rebuilds to 0.02 per milligram. An empty UIXGRAMA skips the rebuild, so
// even the "Kept" row, which has no gram counterpart, survives the second close.
TEST_F(GramMode, ClosingTheWindowRebuildsUixgrUnlessUixgramaIsEmpty) {
    database.execute("insert into UIXGRAMA values ('Vitamina E', 15, 'UI')");
    window->close();
    EXPECT_EQ(perMilligram(),
              (QStringList{"VITAMINA A|UI|3.33", "VITAMINA D3|UI|40000.00", "Vitamina E|UI|0.02"}));

    database.execute("delete from UIXGRAMA");
    database.execute("insert into UIXGR values ('Kept', 1, 'UI')");
    const QStringList kept = perMilligram();
    window->close();
    EXPECT_EQ(perMilligram(), kept);
}

TEST_F(GramMode, AFailedRebuildSaysSoAndLeavesUixgrAsItWas) {
    // The check constraint makes the rebuild of VITAMINA D3 (40000 per milligram) fail. UIXGR must
    // then read as before, the error must be one fixed message, and the editor must still close.
    database.execute("alter table UIXGR add constraint SMALL check (QDEGR < 1000)");
    const QStringList before = perMilligram();
    click("BotUIXGR");
    MessageBoxAnswerer boxes;
    click("BitBtn20");
    EXPECT_EQ(boxes.texts, QStringList{"Não foi possível carregar a tabela UIxGR."});
    EXPECT_EQ(perMilligram(), before);
    EXPECT_FALSE(editors->panel("PainelUIporGRAMA")->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_FALSE(DM->UIxGR->Active());
}

TEST_F(GramMode, TheConversionLockTakesBothCodesAndIsIndependentOfTheEditLock) {
    click("BotUIXGR");
    editors->panel("PainelUIXGR"); // both grids built
    DBGrid* gram = grid("DBGrid4");
    DBGrid* milligram = grid("DBGrid3");
    PasswordLock* lock = editors->conversionLock();

    // Every control of the panels without a menu of its own offers the lock's menu.
    for (QWidget* control :
         std::initializer_list<QWidget*>{gram, editors->control<QPushButton>("BitBtn21")}) {
        // A mouse context-menu event at (5, 5), followed by a wait for the popup, shows which menu
        // each control offers.
        QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, control->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(control, &event);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        EXPECT_EQ(QApplication::activePopupWidget()->objectName(), "PopupMenu2")
            << control->objectName().toStdString();
        QApplication::activePopupWidget()->close();
    }

    const struct {
        const char* code;
        bool accepted;
    } codes[] = {{"9386", true}, {"qvt507318", true}, {"QVT507318", true}, {" 9386", false}, {"9387", false}};
    for (const auto& c : codes) {
        // Logging off before every attempt makes each one start from the locked state, so a
        // refusal can be told apart from an earlier acceptance.
        lock->logoff();
        MessageBoxAnswerer boxes;
        unlockWithPassword(c.code, lock);
        EXPECT_EQ(boxes.texts, c.accepted ? QStringList{} : QStringList{"Acesso negado"}) << c.code;
        EXPECT_EQ(whiteAndEditable(gram), c.accepted) << c.code;
        EXPECT_EQ(whiteAndEditable(milligram), c.accepted) << c.code;
        // Accepted or refused, the code field is emptied and the code panel hidden.
        EXPECT_TRUE(lock->field->text().isEmpty());
        EXPECT_FALSE(lock->panel->isVisible());
    }

    // A refused code leaves the open grid unlocked and paints the other.
    unlockWithPassword("9386", lock);
    {
        MessageBoxAnswerer boxes;
        unlockWithPassword("0000", lock);
    }
    EXPECT_TRUE(whiteAndEditable(gram));
    EXPECT_TRUE(inPanelColour(milligram));
    EXPECT_FALSE(milligram->locked());

    // The edit lock neither opens nor closes these grids, and the reverse.
    unlockWithPassword("9386", lock);
    // Logging off the edit lock must not relock the conversion grids; the edit lock's acceptance
    // and logoff are then shown not to touch the units grid's state through the conversion lock.
    editors->editLock()->logoff();
    EXPECT_TRUE(whiteAndEditable(gram));
    DBGrid* units = grid("DBGrid13");
    editors->editLock()->setLockTarget(2);
    {
        MessageBoxAnswerer boxes;
        unlockWithPassword("9386", editors->editLock()); // the second code is the conversion lock's only
        EXPECT_EQ(boxes.texts, QStringList{"Acesso negado"});
    }
    EXPECT_TRUE(lockedInPanelColour(units));
    unlockWithPassword("QVT507318", editors->editLock());
    EXPECT_TRUE(whiteAndEditable(units));
    lock->logoff();
    EXPECT_TRUE(whiteAndEditable(units));
    unlockWithPassword("9386", lock);

    // Leaving and opening again paints it as locked, yet it stays editable.
    click("BitBtn20");
    // After reopening, the grid keeps its unlocked state but is painted in the panel colour; only
    // a logoff paints both grids as locked.
    click("BotUIXGR");
    EXPECT_TRUE(inPanelColour(gram));
    EXPECT_FALSE(gram->locked());

    lock->logoff();
    EXPECT_TRUE(lockedInPanelColour(gram));
    EXPECT_TRUE(lockedInPanelColour(milligram));
}

TEST_F(ConversionEditors, MilligramModeEditsUixgrAndLeavesUixgramaAlone) {
    ASSERT_EQ(window->BotUIXGR->text(), "Conversão para mg");
    const QStringList perGramBefore = perGram();
    click("BotUIXGR");
    QFrame* panel = editors->panel("PainelUIXGR");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(editors->panel("PainelUIporGRAMA")->isVisible());
    DBGrid* g = grid("DBGrid3");
    EXPECT_EQ(focus(), g);
    unlockWithPassword("9386", editors->conversionLock());
    g->setFocus();

    // Enter: VITAMINA to UNID; QDEGR back to VITAMINA; UNID only consumed.
    g->selectDataColumn(0);
    // Return from VITAMINA moves to UNID, and Return on UNID stays there. Return on QDEGR, after
    // typing 7, goes back to VITAMINA.
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "UNID");
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "UNID");
    g->selectDataColumn(2);
    typeIntoCell(g, "7");
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->currentField(), "VITAMINA");

    // Closing the milligram editor saves the typed 7.00 into UIXGR and leaves UIXGRAMA as it was.
    click("BitBtn3");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_EQ(perMilligram(), (QStringList{"VITAMINA A|UI|7.00", "VITAMINA D3|UI|40000.00"}));
    EXPECT_EQ(perGram(), perGramBefore);

    window->close(); // no rebuild in this mode
    EXPECT_EQ(perMilligram(), (QStringList{"VITAMINA A|UI|7.00", "VITAMINA D3|UI|40000.00"}));
}

TEST_F(ConversionEditors, ATableWithoutTheUnitColumnKeepsTheEditorShut) {
    // Without UNID in UIXGR, opening the editor shows the message and leaves the panel hidden and
    // the menu enabled.
    database.execute("alter table UIXGR drop UNID");
    MessageBoxAnswerer boxes;
    click("BotUIXGR");
    EXPECT_EQ(boxes.texts, QStringList{missingUnitColumn});
    EXPECT_FALSE(editors->panel("PainelUIXGR")->isVisible());
    EXPECT_TRUE(menuEnabled());
}
