// The special-situations editor and its component search, driven through its widgets
// on a demo database.
#include "base/ascii_case.h"
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_memo.h"
#include "editors/dosage/pattern/db_navigator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Each test starts with the special-situations editor already opened through its menu button.
// DBGrid6 is the grid over CondEsp, whose current row cell() reads.
class SpecialSituations : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        click("BotSitEsp");
        conditions = grid("DBGrid6");
    }
    // The component search frame. It is hidden until a name that needs the search gets Enter.
    QFrame* search() { return editors->control<QFrame>("PainelPesqComp"); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    // A new row from the navigator, its name typed and Enter pressed.
    void typeNewName(const QString& name) {
        // Inserts a row from the navigator, selects the name column, types the name and presses
        // Enter. An empty name skips the typing, so Enter lands on an empty cell.
        editors->control<DBNavigator>("DBNavigator1")->button(NavigatorButton::Insert)->click();
        conditions->selectDataColumn(0);
        if (!name.isEmpty()) typeIntoCell(conditions, name);
        press(conditions, Qt::Key_Return);
    }
    QString cell(const char* field) { return DM->CondEsp->FieldByName(field).AsString(); }
    // The first name at or after `name` in the order the server gives the list, case aside.
    QString serverNearest(const QString& name, const QString& where = "1 = 1") {
        // Asks the database directly for the first component whose upper-case form sorts at or
        // after that of the name. Ordering by upper case and then by the exact text fixes the
        // order between names that differ only in case. The result is empty when nothing sorts at
        // or after the name, and the caller then expects the last row.
        const auto rows =
            database.query("select first 1 COMPONENTE from COMPONEN where " + where +
                               " and upper(COMPONENTE) >= upper(cast(? as varchar(70) character "
                               "set win1252)) order by upper(COMPONENTE), COMPONENTE",
                           {Value(name)});
        return rows.empty() ? QString() : rows[0][0].toText();
    }

    // Set in SetUp and used by every test.
    DBGrid* conditions = nullptr;
};

} // namespace

TEST_F(SpecialSituations, OpensOverTheWholeWindowAndShowsItsScreen) {
    QFrame* panel = editors->panel("PainelSituacoesEspeciais");
    // The editor's panel is a direct child of the window and covers its whole rect.
    EXPECT_EQ(panel->parentWidget(), window.get());
    EXPECT_EQ(panel->geometry(), window->rect());
    EXPECT_EQ(focus(), conditions);
    EXPECT_EQ(DM->CondEsp->State(), TableSetState::Edit);
    EXPECT_FALSE(menuEnabled());
    EXPECT_EQ(conditions->columnTitle(0), "Componente");
    EXPECT_EQ(conditions->columnTitle(2), "Substância Proibida?");
    QList<QPushButton*> buttons = editors->control<QWidget>("DBNavigator1")->findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), 9);
    EXPECT_FALSE(search()->isVisible());
    // The search's tag is 0 while it is closed; the search tests expect 1 while it is open.
    EXPECT_EQ(search()->property("tag").toInt(), 0);
    auto* memo = editors->control<DBMemo>("DBMemo1");
    memo->setFocus();
    // 241 characters are typed and 240 are kept, which is the memo's limit.
    QTest::keyClicks(memo, QString(241, 'o'));
    EXPECT_EQ(memo->toPlainText().size(), 240);
}

TEST_F(SpecialSituations, EnterOnAnEmptyNameDoesNothing) {
    const int rows = DM->CondEsp->RecordCount();
    // An empty name opens no search. The inserted row stays, so RecordCount is one higher, the set
    // is still in Insert, and the cursor does not leave SUBSTANCIA.
    typeNewName("");
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(DM->CondEsp->State(), TableSetState::Insert);
    EXPECT_EQ(conditions->currentField(), "SUBSTANCIA");
    EXPECT_EQ(DM->CondEsp->RecordCount(), rows + 1);
}

TEST_F(SpecialSituations, ExcipientTypedInLowerCaseIsAcceptedWithoutTheSearch) {
    // Typed in lower case, the excipient is shown as Lactose and the cursor moves on to EM_FALTA.
    // No search opens, Componentes is not opened, and the row is not posted.
    typeNewName("lactose");
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(cell("SUBSTANCIA"), "Lactose");
    EXPECT_EQ(focus(), conditions);
    EXPECT_EQ(conditions->currentField(), "EM_FALTA");
    EXPECT_EQ(DM->CondEsp->State(), TableSetState::Insert) << "not posted yet";
    EXPECT_FALSE(DM->Componentes->Active());
    EXPECT_EQ(scalar("select count(*) from CONDESP where SUBSTANCIA = 'Lactose'"), "0");
}

// A stored name checked again stays itself, with its code and markers: the search opens
// on that very name and Enter keeps it.
TEST_F(SpecialSituations, EnterTwiceOnAStoredNameKeepsIt) {
    // Each row is joined into one text as name, code, EM_FALTA and PROIBIDA, so the final
    // comparison shows that none of the four changed.
    const QStringList stored =
        rows("select SUBSTANCIA || '|' || CODIGO || '|' || EM_FALTA || '|' || PROIBIDA "
             "from CONDESP order by SUBSTANCIA");
    ASSERT_EQ(stored.first(), "CAFEÍNA|2003|S|N");
    // The click on cell (0, 0) makes the first row, CAFEÍNA, current.
    QTest::mouseClick(conditions->viewport(), Qt::LeftButton, {},
                      conditions->visualRect(conditions->model()->index(0, 0)).center());
    ASSERT_EQ(cell("SUBSTANCIA"), "CAFEÍNA");
    press(conditions, Qt::Key_Return);
    ASSERT_TRUE(search()->isVisible()) << "a raw material goes through the search";
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), "CAFEÍNA") << "on that very name";
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(cell("SUBSTANCIA"), "CAFEÍNA");
    EXPECT_EQ(rows("select SUBSTANCIA || '|' || CODIGO || '|' || EM_FALTA || '|' || PROIBIDA from CONDESP "
                   "order by SUBSTANCIA"),
              stored);
}

// An excipient named in any case, accented letters included, is accepted and stored as
// the component has it; the capitalised form itself when a component is written so.
TEST_F(SpecialSituations, ExcipientNamedInAnyCaseIsStoredAsTheComponentHasIt) {
    // Each case pairs a typed name with the spelling expected in the cell. Lower case, upper case
    // and accented first letters all lead to the component's own form.
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {"amido", "AMIDO"},
        {"ESTEARATO DE MAGNÉSIO", "ESTEARATO DE MAGNÉSIO"},
        {"estearato de magnésio", "ESTEARATO DE MAGNÉSIO"},
        {"LACTOSE", "Lactose"},
        {"ágar", "Ágar"},
    };
    auto* navigator = editors->control<DBNavigator>("DBNavigator1");
    MessageBoxAnswerer boxes; // "Delete record?": OK
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeNewName(c.typed);
        EXPECT_FALSE(search()->isVisible());
        EXPECT_EQ(cell("SUBSTANCIA"), c.stored);
        EXPECT_EQ(conditions->currentField(), "EM_FALTA");
        // Each case is posted and counted in the database. It is then deleted, so the next case
        // starts from the same stored rows.
        navigator->button(NavigatorButton::Post)->click();
        EXPECT_EQ(database.query("select count(*) from CONDESP where SUBSTANCIA = ?", {Value(c.stored)})[0][0]
                      .toText(),
                  "1");
        navigator->button(NavigatorButton::Delete)->click();
        reactivate();
    }
}

// A raw material named in another case: the search opens on its name, and Enter stores it.
TEST_F(SpecialSituations, SearchOpensOnTheNameWrittenInAnotherCase) {
    // The cell shows the capitalised typing, Ácido ascórbico, while the search stands on the
    // component's own spelling. Enter stores that spelling.
    typeNewName("ácido ascórbico");
    EXPECT_EQ(cell("SUBSTANCIA"), "Ácido ascórbico");
    ASSERT_TRUE(search()->isVisible());
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), "ÁCIDO ASCÓRBICO");
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_EQ(scalar("select count(*) from CONDESP where SUBSTANCIA = 'ÁCIDO ASCÓRBICO'"), "1");
}

TEST_F(SpecialSituations, OtherNamesOpenTheSearchAtTheNearestNameInTheServersOrder) {
    // Raw materials and packagings are not excipients: even their exact names go through
    // the search, which lists every component.
    const QString typed[] = {"vitamina c", "ÁCIDO FÓLICO", "acido", "zinco", "ágar b", "ZZZ"};
    for (const QString& name : typed) {
        SCOPED_TRACE(name.toStdString());
        typeNewName(name);
        const QString capitalised = CapitalizaNome(name);
        // The cell holds CapitalizaNome of the typed text. That text is also what serverNearest
        // looks up.
        EXPECT_EQ(cell("SUBSTANCIA"), capitalised);
        ASSERT_TRUE(search()->isVisible());
        // While the search is open, it sits at a fixed place, takes focus and becomes the window's
        // cancel target. The editor's grid is disabled until Enter or Escape.
        EXPECT_EQ(search()->geometry(), QRect(71, 40, 400, 317));
        EXPECT_EQ(search()->property("tag").toInt(), 1);
        EXPECT_EQ(focus(), grid("GradeCompNomes"));
        EXPECT_EQ(window->cancelButton()->objectName(), "AbandonaPesqComp");
        EXPECT_FALSE(conditions->isEnabled()) << "the editor waits for Enter or Escape";
        // The search set holds every row of COMPONEN; it is not limited to names like the typed
        // one.
        EXPECT_EQ(DM->CompNomes->RecordCount(), scalar("select count(*) from COMPONEN").toInt());
        const QString nearest = serverNearest(capitalised);
        // With no name at or after the typed one, the search stands on its last row; otherwise it
        // stands on the nearest name.
        if (nearest.isEmpty())
            EXPECT_EQ(DM->CompNomes->RecNo(), DM->CompNomes->RecordCount() - 1);
        else
            EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), nearest);
        EXPECT_EQ(grid("GradeCompNomes")->currentIndex().row(), DM->CompNomes->RecNo());
        QTest::keyClick(focus(), Qt::Key_Escape);
        EXPECT_FALSE(search()->isVisible());
        EXPECT_TRUE(conditions->isEnabled());
    }
    // The demo data holds 2 rows; each Escape removed its new row, so the count is unchanged.
    EXPECT_EQ(scalar("select count(*) from CONDESP"), "2") << "Escape stored nothing";
}

// The buttons sit on the words they stand for, as the line's font draws them, and
// cover none of the others.
TEST_F(SpecialSituations, SearchButtonsCoverOnlyTheirWordsOfTheLine) {
    typeNewName("xyz");
    ASSERT_TRUE(search()->isVisible());
    QLabel* line = nullptr;
    for (QLabel* label : search()->findChildren<QLabel*>())
        if (label->text() == "Tecle  ENTER  para confirmar ou   ESC   para cancelar") line = label;
    ASSERT_NE(line, nullptr);
    const QFontMetrics metrics = line->fontMetrics();
    // Measures a word as the label's font draws it, left-aligned on one line from the contents
    // rect. The left edge is the advance of the text before the word, the width is the advance of
    // the word itself, and the height is the label's full height.
    auto wordAt = [&](const QString& word) {
        const qsizetype at = line->text().indexOf(word);
        const int left =
            line->x() + line->contentsRect().left() + metrics.horizontalAdvance(line->text().left(at));
        return QRect(left, line->y(), metrics.horizontalAdvance(word), line->height());
    };
    auto* enter = editors->control<QPushButton>("AceitaComp");
    auto* esc = editors->control<QPushButton>("AbandonaPesqComp");
    // Only the centre of each key word has to fall inside its button.
    EXPECT_TRUE(enter->geometry().contains(wordAt("ENTER").center()));
    EXPECT_TRUE(esc->geometry().contains(wordAt("ESC").center()));
    // None of the other words of the line may touch either button.
    for (const QString word : {"Tecle", "para confirmar ou", "para cancelar"}) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_FALSE(enter->geometry().intersects(wordAt(word)));
        EXPECT_FALSE(esc->geometry().intersects(wordAt(word)));
    }
    EXPECT_EQ(enter->y(), 279);
    EXPECT_EQ(esc->height(), 21);
}

TEST_F(SpecialSituations, EnterInTheSearchStoresTheHighlightedNameAndPostsIt) {
    typeNewName("vitamina c");
    ASSERT_TRUE(search()->isVisible());
    // The search stands on Vitamina C; Down moves it one component further, and Enter stores that
    // next one.
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), "Vitamina C");
    QTest::keyClick(grid("GradeCompNomes"), Qt::Key_Down);
    const QString next = DM->CompNomes->FieldByName("COMPONENTE").AsString();
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(focus(), conditions);
    EXPECT_EQ(conditions->currentField(), "EM_FALTA");
    EXPECT_EQ(window->cancelButton(), window->BotSair);
    // Once the choice is made, the row is posted: the count goes from 2 to 3, both search sets are
    // closed and the cancel target is BotSair again.
    EXPECT_FALSE(DM->CompNomes->Active());
    EXPECT_FALSE(DM->Componentes->Active());
    EXPECT_EQ(scalar("select count(*) from CONDESP"), "3");
    // The column keeps 40 characters, so the stored name is compared with the first 40 of the
    // chosen one.
    EXPECT_EQ(
        database.query("select count(*) from CONDESP where SUBSTANCIA = ?", {Value(next.left(40))})[0][0]
            .toText(),
        "1");
}

TEST_F(SpecialSituations, EscapeOnANewRowRemovesItAndOnAStoredRowRestoresIt) {
    const int rows = DM->CondEsp->RecordCount();
    // Escape on a new row removes it. RecordCount goes back to its start value and the set returns
    // to Browse.
    typeNewName("xyz");
    ASSERT_TRUE(search()->isVisible());
    QTest::keyClick(focus(), Qt::Key_Escape);
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(DM->CondEsp->RecordCount(), rows);
    EXPECT_EQ(DM->CondEsp->State(), TableSetState::Browse);
    EXPECT_EQ(window->cancelButton(), window->BotSair);
    EXPECT_EQ(focus(), conditions);

    // A stored row renamed and abandoned keeps its name.
    DM->CondEsp->First();
    // The first stored row is renamed, which opens the search, and the search is then abandoned
    // with its button. The old name comes back and no row is added.
    const QString stored = cell("SUBSTANCIA");
    conditions->selectDataColumn(0);
    typeIntoCell(conditions, "outro nome");
    press(conditions, Qt::Key_Return);
    ASSERT_TRUE(search()->isVisible());
    click("AbandonaPesqComp");
    EXPECT_EQ(cell("SUBSTANCIA"), stored);
    EXPECT_EQ(scalar("select count(*) from CONDESP"), "2");
}

TEST_F(SpecialSituations, MarkersAreStoredAsOneUpperCaseCharacter) {
    DM->CondEsp->First();
    const QString substance = cell("SUBSTANCIA");
    conditions->selectDataColumn(1);
    // A lower-case s is stored as S, and Enter moves on to PROIBIDA. After PROIBIDA, Enter moves
    // on to the memo.
    typeIntoCell(conditions, "s");
    press(conditions, Qt::Key_Return);
    EXPECT_EQ(cell("EM_FALTA"), "S");
    EXPECT_EQ(conditions->currentField(), "PROIBIDA");
    typeIntoCell(conditions, "n");
    press(conditions, Qt::Key_Return);
    EXPECT_EQ(cell("PROIBIDA"), "N");
    EXPECT_EQ(focus(), editors->control<QWidget>("DBMemo1"));

    // Picked from the list: "Sim" and "Não" keep their first letter.
    const std::pair<int, const char*> picks[] = {{1, "S"}, {2, "N"}};
    // List entry 1 is Sim, stored as S, and entry 2 is Não, stored as N.
    for (const auto& [entry, stored] : picks) {
        conditions->setFocus();
        conditions->selectDataColumn(1);
        press(conditions, Qt::Key_F2);
        // Focus may be on the combo box itself or on its line edit, so the code falls back to the
        // parent widget.
        auto* box = qobject_cast<QComboBox*>(focus()) ? qobject_cast<QComboBox*>(focus())
                                                      : qobject_cast<QComboBox*>(focus()->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->itemText(entry), entry == 1 ? "Sim" : "Não");
        box->setCurrentIndex(entry);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(cell("EM_FALTA"), stored);
    }
    // The last pick left EM_FALTA at N and PROIBIDA was typed as n, so the saved row holds N in
    // both.
    click("BitBtn6");
    const auto row =
        database.query("select EM_FALTA, PROIBIDA from CONDESP where SUBSTANCIA = ?", {Value(substance)});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].toText(), "N");
    EXPECT_EQ(row[0][1].toText(), "N");
}

TEST_F(SpecialSituations, UpAndDownInAClosedMarkerListMoveTheRow) {
    DM->CondEsp->First();
    ASSERT_EQ(cell("EM_FALTA"), "S");
    const QString substance = cell("SUBSTANCIA");
    conditions->setFocus();
    conditions->selectDataColumn(1);
    // F2 opens the marker's list box. Down with the list closed shuts that editor and moves to row
    // 1 instead of changing the value. Up comes back to row 0, where S is unchanged in the set and
    // in the database.
    press(conditions, Qt::Key_F2);
    ASSERT_TRUE(cellEditorOpen(conditions));
    press(conditions, Qt::Key_Down);
    EXPECT_FALSE(cellEditorOpen(conditions));
    EXPECT_EQ(DM->CondEsp->RecNo(), 1);
    press(conditions, Qt::Key_Up);
    EXPECT_EQ(DM->CondEsp->RecNo(), 0);
    EXPECT_EQ(cell("EM_FALTA"), "S");
    EXPECT_EQ(conditions->currentField(), "EM_FALTA");
    const auto row = database.query("select EM_FALTA from CONDESP where SUBSTANCIA = ?", {Value(substance)});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].toText(), "S");
}

TEST_F(SpecialSituations, SalvarFecharDropsANamelessRowWithoutAWord) {
    // The row left nameless is dropped on save without any message box, the editor closes, and
    // CondEsp ends inactive with the stored count still 2.
    typeNewName("");
    MessageBoxAnswerer boxes;
    click("BitBtn6");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_FALSE(editors->panel("PainelSituacoesEspeciais")->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_FALSE(DM->CondEsp->Active());
    EXPECT_EQ(scalar("select count(*) from CONDESP"), "2");
}

TEST_F(SpecialSituations, NameStoredMeanwhileByAnotherProgramIsReportedAndTheEditorStillCloses) {
    typeNewName("lactose");
    // The same name is written straight to the database before the save. The save meets the
    // refusal, shows exactly one box and still closes the editor, leaving the other row's
    // OBSERVACAO as it was.
    database.execute("insert into CONDESP (SUBSTANCIA, OBSERVACAO) values ('Lactose', 'da outra')");
    MessageBoxAnswerer boxes;
    click("BitBtn6");
    EXPECT_EQ(boxes.texts.size(), 1) << "the database's refusal is not dropped silently";
    EXPECT_FALSE(editors->panel("PainelSituacoesEspeciais")->isVisible());
    EXPECT_TRUE(menuEnabled());
    EXPECT_EQ(scalar("select OBSERVACAO from CONDESP where SUBSTANCIA = 'Lactose'"), "da outra");

    // The same from the search panel: its Enter stops at the refusal, Escape gives up.
    reactivate();
    // The editor is opened again, and a row that clashes with the coming choice is written first.
    // Enter in the search then stops at the refusal and shows one box, and the search stays open.
    click("BotSitEsp");
    database.execute("insert into CONDESP (SUBSTANCIA) values ('Vitamina C')");
    typeNewName("vitamina c");
    ASSERT_TRUE(search()->isVisible());
    boxes.texts.clear();
    QTest::keyClick(focus(), Qt::Key_Return);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(search()->isVisible());
    reactivate();
    // Abandoning the search and then saving still closes the editor, and only the single clashing
    // row remains.
    click("AbandonaPesqComp");
    EXPECT_FALSE(search()->isVisible());
    click("BitBtn6");
    EXPECT_FALSE(editors->panel("PainelSituacoesEspeciais")->isVisible()) << "never trapped in the editor";
    EXPECT_EQ(scalar("select count(*) from CONDESP where SUBSTANCIA = 'Vitamina C'"), "1");
}

TEST_F(SpecialSituations, ChosenNameLongerThanTheColumnIsCutToFortyCharacters) {
    // "Extrato seco de " is 16 characters, and with 54 x the name is 70. It is inserted as a
    // component, so typing its start opens the search on it.
    const QString longName = "Extrato seco de " + QString(54, 'x'); // 70 characters
    database.execute("insert into COMPONEN (CODIGO, COMPONENTE, GRUPO) values ('9001', ?, 'MP')",
                     {Value(longName)});
    typeNewName("extrato seco de xx");
    ASSERT_TRUE(search()->isVisible());
    EXPECT_EQ(DM->CompNomes->FieldByName("COMPONENTE").AsString(), longName);
    // AceitaComp stores the chosen name cut to the column's 40 characters.
    click("AceitaComp");
    EXPECT_EQ(
        database.query("select count(*) from CONDESP where SUBSTANCIA = ?", {Value(longName.left(40))})[0][0]
            .toText(),
        "1");
}

TEST_F(SpecialSituations, EnterElsewhereInTheSearchPanelPressesItsDefaultButton) {
    typeNewName("zinco");
    ASSERT_TRUE(search()->isVisible());
    EXPECT_TRUE(editors->control<QPushButton>("AceitaComp")->isDefault());
    // Focus is on the frame itself, so Return goes to the panel's default button, AceitaComp. That
    // stores the component the search stands on for the name zinco.
    search()->setFocus(); // the panel itself, which takes no key
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(scalar("select count(*) from CONDESP where SUBSTANCIA = 'Zinco quelato'"), "1");
}
