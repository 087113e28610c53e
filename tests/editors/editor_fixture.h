#pragma once

#include "app/main_window.h"
#include "base/configuration.h"
#include "data/data_module.h"
#include "editors/dosage/pattern/db_grid.h"
#include "editors/dosage/pattern/table_editors.h"
#include "editors/registry/editor_registry.h"
#include "tests/app/message_boxes.h"
#include "tests/app/test_folders.h"
#include "tests/app/window_start.h"
#include "tests/support/test_database.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The main window with its editors on a demo database, the table menu usable.
class EditorFixture : public SuiteFiles {
protected:
    void SetUp() override {
        SuiteFiles::SetUp();
        configuracao() = Configuracao();
        configure();
        writeFile(driveC() + "/quelvora/SaltaTab.db", "");
        database.pointAt(dataModule.SQLConnection1);
        window = std::make_unique<TFormTabelas>();
        editors = std::make_unique<TableEditors>(*window, editorRegistry());
        ASSERT_TRUE(startWindow(*window));
    }
    // Changes the configuration before the window starts.
    virtual void configure() {}
    void TearDown() override {
        editors.reset();
        window.reset();
        SuiteFiles::TearDown();
    }

    void reactivate() {
        window->activateWindow(); // offscreen does not hand it back after a message box
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void click(const char* button) {
        QPushButton* target = window->findChild<QPushButton*>(button);
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    DBGrid* grid(const char* name) const { return editors->grid(name); }
    bool menuEnabled() const { return window->BotSair->isEnabled(); }

    // Types `text` into the current cell of `grid` as a user does: the first key opens
    // the cell editor, the rest go to it.
    static void typeIntoCell(DBGrid* grid, const QString& text) {
        grid->setFocus();
        typeKeys(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (text.size() > 1) typeKeys(editor, text.mid(1));
    }
    // Key by key, letters outside ASCII ("Á", "Œ") included.
    static void typeKeys(QWidget* target, const QString& text) {
        for (QChar character : text)
            if (character.unicode() < 0x80)
                QTest::keyClicks(target, QString(character));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(character),
                                    Qt::NoModifier);
    }
    static bool cellEditorOpen(DBGrid* grid) {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != grid && grid->isAncestorOf(focus);
    }
    // Presses a key where the keyboard is now: the cell editor if one is open.
    static void press(DBGrid* grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && grid->isAncestorOf(target) ? target : grid, key, modifiers);
    }
    void unlockWithPassword(const QString& password, PasswordLock* lock = nullptr) {
        if (!lock) lock = editors->editLock();
        lock->editTable();
        QTest::keyClicks(lock->field, password);
        QTest::keyClick(lock->field, Qt::Key_Return);
    }
    static bool whiteAndEditable(DBGrid* grid) {
        return !grid->locked() && grid->palette().color(QPalette::Base) == QColor(Qt::white);
    }
    static bool inPanelColour(DBGrid* grid) {
        const QWidget* panel = grid->parentWidget();
        return grid->palette().color(QPalette::Base) == panel->palette().color(panel->backgroundRole());
    }
    static bool lockedInPanelColour(DBGrid* grid) { return grid->locked() && inPanelColour(grid); }
    QString scalar(const QString& sql) { return database.query(sql).at(0).at(0).toText(); }
    // The first column of every row of `sql`, as text.
    QStringList rows(const QString& sql) {
        QStringList found;
        for (const auto& row : database.query(sql))
            found << row[0].toText();
        return found;
    }

    TestDatabase database{TestDatabase::Rows::Demo};
    TDM dataModule;
    std::unique_ptr<TFormTabelas> window;
    std::unique_ptr<TableEditors> editors;
};
