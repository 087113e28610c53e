// Grids and edit boxes bound to table sets other than the editors' own, on the demo
// database: column order and widths, the focus after a refused post, refused values.
#include "data/data_source.h"
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_edit.h"

#include <QHeaderView>
#include <QLineEdit>

namespace {

// Keeps the text of every error a control hands on.
class RecordingReporter : public FailureReporter {
public:
    QStringList texts;
    void reportFailure() override {
        try {
            throw;
        } catch (const std::exception& error) {
            texts << QString::fromUtf8(error.what());
        }
    }
};

class BoundControls : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        panel = new QFrame(window->PainelTabelas);
        panel->setGeometry(window->PainelTabelas->rect());
        panel->show();
        panel->raise();
    }
    DBGrid* gridOn(TableSet& set, const std::vector<GridColumn>& columns) {
        set.Open();
        auto* grid = new DBGrid(panel);
        grid->setGeometry(10, 40, 500, 300);
        grid->bind(set.DS(), columns);
        grid->setLocked(false);
        grid->setFailureReporter(&reporter);
        grid->show();
        return grid;
    }
    // Titles from left to right as the grid shows them.
    static QStringList shownTitles(DBGrid* grid) {
        QStringList titles;
        QHeaderView* header = grid->horizontalHeader();
        for (int place = 0; place < header->count(); ++place) {
            const int column = header->logicalIndex(place);
            if (!grid->isColumnHidden(column))
                titles << grid->model()->headerData(column, Qt::Horizontal).toString();
        }
        return titles;
    }

    QFrame* panel = nullptr;
    RecordingReporter reporter;
};

} // namespace

TEST_F(BoundControls, ColumnsComeInTheOrderTheEditorListsThem) {
    // The statement reads VOLUME, CAPSULA, PESOVAZIA.
    DBGrid* capsules = gridOn(
        *DM->Capsulas, {{"CAPSULA", "Cápsula", 0}, {"PESOVAZIA", "Peso", 70}, {"VOLUME", "Volume", 60}});
    EXPECT_EQ(shownTitles(capsules), (QStringList{QString::fromUtf8("Cápsula"), "Peso", "Volume"}));
    EXPECT_EQ(capsules->fieldName(0), "CAPSULA");
    EXPECT_EQ(capsules->fieldName(2), "VOLUME");
    EXPECT_EQ(capsules->dataColumnOf("PESOVAZIA"), 1);
    capsules->selectDataColumn(2);
    EXPECT_EQ(capsules->currentField(), "VOLUME");
    // Tab walks the columns as they are shown.
    capsules->selectDataColumn(0);
    capsules->setFocus();
    QTest::keyClick(capsules, Qt::Key_Tab);
    EXPECT_EQ(capsules->currentField(), "PESOVAZIA");
    // Enter steps count the shown columns.
    capsules->enterSteps = {{"PESOVAZIA", 2}};
    QTest::keyClick(capsules, Qt::Key_Return);
    EXPECT_EQ(capsules->currentField(), "VOLUME");
    EXPECT_EQ(capsules->columnWidth(DM->Capsulas->DS()->columnOf("VOLUME")), 60);
}

TEST_F(BoundControls, WidthZeroComesFromTheFieldsSize) {
    click("BotGrupo");
    DBGrid* groups = grid("DBGrid15"); // every column, widths from sizes: GRUPO 5, DESCRICAO 35
    const int grupo = groups->columnWidth(0), descricao = groups->columnWidth(1);
    const int digit = groups->fontMetrics().horizontalAdvance('0');
    EXPECT_GE(grupo, 5 * digit);
    EXPECT_GE(descricao, 35 * digit);
    EXPECT_LT(descricao, 36 * digit + 8);
    const QFontMetrics titles(groups->horizontalHeader()->font());
    EXPECT_GE(grupo, titles.horizontalAdvance("GRUPO")) << "never narrower than its title";
    EXPECT_GT(descricao, 3 * grupo);
    // A listed column with width 0 takes its field's size too.
    DBGrid* capsules = gridOn(*DM->Capsulas, {{"CAPSULA", "C", 0}});
    EXPECT_GE(capsules->columnWidth(DM->Capsulas->DS()->columnOf("CAPSULA")), 40 * digit);
}

TEST_F(BoundControls, RefusedPostSelectsTheEmptyColumnOfTheCurrentRow) {
    DBGrid* forms = gridOn(*DM->FormaFar, {{"FORMAFARMA", "Forma", 120}, {"VALIDADE", "Validade", 120}});
    TableSet& set = *DM->FormaFar;
    forms->setCurrentIndex(forms->model()->index(1, 0));
    forms->setFocus();
    MessageBoxAnswerer boxes;
    press(forms, Qt::Key_Insert);
    ASSERT_EQ(set.RecNo(), 1);
    forms->selectDataColumn(1);
    typeIntoCell(forms, "30 DIAS");
    press(forms, Qt::Key_Up); // leaving the row posts it: refused
    EXPECT_EQ(boxes.texts, QStringList{"Field 'FORMAFARMA' must have a value"});
    EXPECT_EQ(reporter.texts, QStringList{"Field 'FORMAFARMA' must have a value"});
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_EQ(forms->currentIndex().row(), 1);
    EXPECT_EQ(forms->currentField(), "FORMAFARMA");
    EXPECT_EQ(window->focusWidget(), forms);

    // Typing the form now completes the row; leaving posts it.
    reactivate();
    typeIntoCell(forms, "GEL");
    press(forms, Qt::Key_Down);
    EXPECT_EQ(scalar("select VALIDADE from FORMAFAR where FORMAFARMA = 'GEL'"), "30 DIAS");
}

TEST_F(BoundControls, RefusedPostGivesTheFocusToTheEditBoxOfTheEmptyField) {
    TableSet& set = *DM->FormaFar;
    set.Open();
    auto* forma = new DBEdit(panel);
    auto* validade = new DBEdit(panel);
    forma->setGeometry(10, 40, 150, 24);
    validade->setGeometry(10, 70, 150, 24);
    forma->bind(set.DS(), "FORMAFARMA");
    validade->bind(set.DS(), "VALIDADE");
    for (DBEdit* edit : {forma, validade}) {
        edit->setFailureReporter(&reporter);
        edit->show();
    }
    EXPECT_EQ(forma->text(), set.FieldByName("FORMAFARMA").AsString());

    set.Append();
    EXPECT_TRUE(forma->text().isEmpty());
    validade->setFocus();
    QTest::keyClicks(validade, "30 DIAS");
    QTest::keyClick(validade, Qt::Key_Return); // stored into the row
    EXPECT_EQ(set.FieldByName("VALIDADE").AsString(), "30 DIAS");
    MessageBoxAnswerer boxes;
    EXPECT_THROW(set.Post(), TableSetError);
    EXPECT_EQ(window->focusWidget(), forma);

    // Leaving an edit box without typing starts no edit.
    set.Cancel();
    set.First();
    forma->setFocus();
    validade->setFocus();
    EXPECT_EQ(set.State(), TableSetState::Browse);
}

TEST_F(BoundControls, IntegerOutsideThirtyTwoBitsIsRefusedInTheCell) {
    DBGrid* packaging = gridOn(*DM->TabEmb, {{"DESCRICAO", "Embalagem", 200}, {"QDECAPS", "Qde", 80}});
    TableSet& set = *DM->TabEmb;
    const QString before = set.FieldByName("QDECAPS").AsString();
    packaging->selectDataColumn(1);
    typeIntoCell(packaging, "3000000000");
    press(packaging, Qt::Key_Return); // the cell editor hands its text over from the event loop
    // Refused: reported, and the cell opens again with the text to be corrected.
    auto openLine = [&] {
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return line && packaging->isAncestorOf(line) ? line : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporter.texts.size() == 1 && openLine(); }));
    EXPECT_TRUE(reporter.texts[0].startsWith("3000000000 is not a valid value for field 'QDECAPS'"))
        << reporter.texts[0].toStdString();
    EXPECT_EQ(openLine()->text(), "3000000000");
    EXPECT_EQ(set.FieldByName("QDECAPS").AsString(), before);
    EXPECT_FALSE(set.Modified());

    openLine()->selectAll();
    QTest::keyClicks(openLine(), "2147483647");
    press(packaging, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cellEditorOpen(packaging); }));
    press(packaging, Qt::Key_Down);
    EXPECT_EQ(reporter.texts.size(), 1);
    EXPECT_EQ(scalar("select max(QDECAPS) from TABEMB"), "2147483647");
}
