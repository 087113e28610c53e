/*
 * Drives the capsule table editors through their buttons, keys and context menus, then checks
 * where each panel sits, where focus lands, whether the main menu is enabled and which rows reach
 * the database. The fixture supplies the window, the editors, the database and the input helpers.
 * Tests read whatever rows the fixture's database holds, so the test that expects defaults first
 * empties FAIXACAP. The last test reads the embedded capsule picture directly through readJpeg.
 */
#include "editor_fixture.h"
#include "editors/dosage/pattern/db_edit.h"
#include "editors/dosage/pattern/jpeg_reader.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>

namespace {

class CapsuleEditors : public EditorFixture {
protected:
    // Looks up a DBEdit by its object name among the editors.
    DBEdit* box(const char* name) { return editors->control<DBEdit>(name); }
    // A right click at a point of `control`; returns the menu that opened, closed again.
    QMenu* rightClick(QWidget* control, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
        QApplication::sendEvent(control, &event);
        // qWaitFor polls until a popup shows or its timeout passes; nullptr is returned on timeout
        // so callers can assert on it.
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) return nullptr;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Closed before returning so later clicks and keys reach the window rather than the open
        // popup.
        menu->close();
        return menu;
    }
};

} // namespace

TEST_F(CapsuleEditors, OpenFromTheirButtonsAndLeaveAsTheirRowsSay) {
    struct Case {
        const char* button;
        const char* panel;
        const char* focus;
        const char* exit;
        QRect bounds; // empty: fills the menu
    };
    // An empty bounds means the panel fills PainelTabelas as its child; a non-empty one means the
    // panel is a child of the main window at those exact coordinates.
    const Case cases[] = {
        {"BotCapsulas", "PainelTabCapsulas", "DBGrid19", "BitBtn38", {}},
        {"BotFaixaCap", "PainelFaixaCap", "DBEditVolMin", "BitBtn4", {95, 90, 589, 207}},
        {"BotCorCap", "PainelCorCapsula", "DBGrid5", "BitBtn9", {}},
        {"BotFormaFarma", "PainelFormaFarma", "DBGrid18", "BitBtn15", {}},
    };
    for (const Case& c : cases) {
        click(c.button);
        QFrame* panel = editors->panel(c.panel);
        ASSERT_TRUE(panel->isVisible()) << c.panel;
        EXPECT_EQ(panel->geometry(), c.bounds.isEmpty() ? window->PainelTabelas->rect() : c.bounds)
            << c.panel;
        EXPECT_EQ(panel->parentWidget(), c.bounds.isEmpty() ? static_cast<QWidget*>(window->PainelTabelas)
                                                            : static_cast<QWidget*>(window.get()))
            << c.panel;
        // While a panel is open the main menu is disabled and focus starts on the named control;
        // the exit button hides the panel and enables the menu again.
        EXPECT_FALSE(menuEnabled()) << c.panel;
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus) << c.panel;
        click(c.exit);
        EXPECT_FALSE(panel->isVisible()) << c.panel;
        EXPECT_TRUE(menuEnabled()) << c.panel;
    }
    // Leaving the panels leaves these tables inactive.
    EXPECT_FALSE(DM->Capsulas->Active());
    EXPECT_FALSE(DM->FaixaCap->Active());
    EXPECT_FALSE(DM->CorCap->Active());
}

TEST_F(CapsuleEditors, RangeOnAnEmptyTableStartsWithDefaultsAndEnterWalksToSalvar) {
    database.execute("delete from FAIXACAP");
    click("BotFaixaCap");
    // A box not being typed in shows the value through the locale with three decimals, while the
    // focused box shows the plain default "0.21"; Return moves focus on and the minimum box then
    // takes the locale form.
    EXPECT_EQ(box("DBEditVolMax")->text(), QLocale().toString(0.95, 'f', 3));
    EXPECT_EQ(box("DBEditVolMin")->text(), "0.21") << "the box being typed in shows the plain value";
    QTest::keyClick(box("DBEditVolMin"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), box("DBEditVolMax"));
    EXPECT_EQ(box("DBEditVolMin")->text(), QLocale().toString(0.21, 'f', 3));
    // Return walks focus from minimum to maximum to BitBtn4, and Return on that button saves and
    // closes the panel.
    QTest::keyClick(box("DBEditVolMax"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "BitBtn4");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(editors->panel("PainelFaixaCap")->isVisible());
    const auto rows = database.query("select VOLUME_MIN, VOLUME_MAX from FAIXACAP");
    ASSERT_EQ(rows.size(), 1u);
    // The saved values come back as text with two decimals.
    EXPECT_EQ(rows[0][0].toText(), "0.21");
    EXPECT_EQ(rows[0][1].toText(), "0.95");
}

TEST_F(CapsuleEditors, RangeKeepsTheStoredRowAndSavesWhatWasTyped) {
    click("BotFaixaCap");
    // A stored row is shown instead of the defaults, and leaving without typing keeps "0.10 0.95".
    EXPECT_EQ(box("DBEditVolMin")->text(), "0.1") << "no defaults over a stored row";
    click("BitBtn4"); // left without typing: nothing changes
    EXPECT_EQ(scalar("select VOLUME_MIN || ' ' || VOLUME_MAX from FAIXACAP"), "0.10 0.95");

    click("BotFaixaCap");
    // Selecting all first makes the typed text replace "0.1"; Return commits it before BitBtn4
    // saves.
    box("DBEditVolMin")->selectAll();
    QTest::keyClicks(box("DBEditVolMin"), "0.25");
    QTest::keyClick(box("DBEditVolMin"), Qt::Key_Return);
    click("BitBtn4");
    EXPECT_EQ(scalar("select VOLUME_MIN || ' ' || VOLUME_MAX from FAIXACAP"), "0.25 0.95");
}

TEST_F(CapsuleEditors, ColoursGridStoresTypedLettersInLowerCase) {
    click("BotCorCap");
    DBGrid* colours = grid("DBGrid5");
    // Unlike the capsules grid, the colours grid opens unlocked.
    EXPECT_FALSE(colours->locked());
    // Typed into a new row, the first key opening the cell editor.
    colours->setCurrentIndex(colours->model()->index(0, 0));
    // Insert adds a new row marked "*" in its header, and the first typed key opens the cell
    // editor.
    press(colours, Qt::Key_Insert);
    EXPECT_EQ(colours->model()->headerData(0, Qt::Vertical).toString(), "*") << "the row indicator";
    typeIntoCell(colours, "AZUL Claro");
    press(colours, Qt::Key_Tab);
    typeIntoCell(colours, "7");
    press(colours, Qt::Key_Return);
    press(colours, Qt::Key_Down); // leaving the row posts it
    // "AZUL Claro" is stored as 'azul claro'.
    EXPECT_EQ(scalar("select PRIORIDADE from CORCAP where COR = 'azul claro'"), "7");

    // Typed into a cell editor opened with F2.
    colours->setCurrentIndex(colours->model()->index(colours->model()->rowCount() - 1, 0));
    press(colours, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(cellEditorOpen(colours));
    // The cast relies on the assertion above that the cell editor is open.
    static_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, "ROXA-2");
    // Leaving through BitBtn9 with the cell editor still open stores 'roxa-2'.
    click("BitBtn9");
    EXPECT_EQ(scalar("select count(*) from CORCAP where COR = 'roxa-2'"), "1");
}

TEST_F(CapsuleEditors, CapsulesGridEnterStepsAndItsTwoMenus) {
    click("BotCapsulas");
    DBGrid* capsules = grid("DBGrid19");
    // The capsules grid opens locked; Return moves from CAPSULA to VOLUME, and a second Return
    // leaves it on VOLUME.
    ASSERT_TRUE(capsules->locked());
    EXPECT_EQ(capsules->columnTitle(0), "Descrição da Cápsula");
    EXPECT_EQ(capsules->currentField(), "CAPSULA");
    press(capsules, Qt::Key_Return);
    EXPECT_EQ(capsules->currentField(), "VOLUME");
    press(capsules, Qt::Key_Return);
    EXPECT_EQ(capsules->currentField(), "VOLUME");

    // The grid's viewport opens the edit lock's menu, while the panel itself opens PopupMenu3 with
    // its single action.
    EXPECT_EQ(rightClick(capsules->viewport(), {5, 5}), editors->editLock()->menu);
    QFrame* panel = editors->panel("PainelTabCapsulas");
    QMenu* own = rightClick(panel, {10, 300});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->objectName(), "PopupMenu3");
    ASSERT_EQ(own->actions().size(), 1);
    EXPECT_EQ(own->actions()[0]->text(), "Conferir os volumes das cápsulas");

    // The picture stays up across openings until "Fechar".
    own->actions()[0]->trigger();
    QFrame* pictures = editors->control<QFrame>("PainelVolumesDasCapsulas");
    EXPECT_TRUE(pictures->isVisible());
    EXPECT_EQ(pictures->geometry(), QRect(66, 241, 614, 238));
    const QPixmap picture = editors->control<QLabel>("Image1")->pixmap();
    EXPECT_EQ(picture.size(), QSize(528, 230));
    click("BitBtn38");
    click("BotCapsulas");
    EXPECT_TRUE(pictures->isVisible());
    click("BitBtn19");
    EXPECT_FALSE(pictures->isVisible());
}

TEST_F(CapsuleEditors, CapsulesSalvarRelocksThenSavesAndARowWithoutVolumeIsRefused) {
    click("BotCapsulas");
    unlockWithPassword("QVT507318");
    DBGrid* capsules = grid("DBGrid19");
    ASSERT_FALSE(capsules->locked());
    press(capsules, Qt::Key_Insert);
    typeIntoCell(capsules, "SEM VOLUME");
    // Collects the texts of the message boxes shown while it exists.
    MessageBoxAnswerer boxes;
    // BitBtn38 locks the grid again before saving; the row without VOLUME is refused with that
    // message, the panel stays open and the cursor rests on VOLUME.
    click("BitBtn38");
    EXPECT_EQ(boxes.texts, QStringList{"Field 'VOLUME' must have a value"});
    EXPECT_TRUE(capsules->locked()) << "relocked before the save";
    EXPECT_TRUE(editors->panel("PainelTabCapsulas")->isVisible());
    EXPECT_EQ(capsules->currentField(), "VOLUME");
}

TEST(JpegReader, ReadsThePictureAndRefusesBrokenBytes) {
    QFile file(":/pictures/capsulas.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage picture = readJpeg(bytes);
    EXPECT_EQ(picture.size(), QSize(528, 230));
    // Empty bytes, text that is no JPEG, only the first 20 bytes, and the file with 40 bytes from
    // offset 2 overwritten by 0xff must each give a null image.
    const QByteArray broken[] = {QByteArray(), QByteArray("not a picture"), bytes.left(20),
                                 QByteArray(bytes).replace(2, 40, QByteArray(40, '\xff'))};
    for (const QByteArray& bad : broken)
        EXPECT_TRUE(readJpeg(bad).isNull()) << bad.size();
}
