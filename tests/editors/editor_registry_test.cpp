/*
 * Checks the editor registry, which joins editor rows and screens by panel name, against itself
 * and against the table menu. The first test walks every joined editor: panels must be unique,
 * each focus control and exit button must name a control on the editor's own screen, and the
 * editors' menu buttons must equal the menu without "BotSair". The second test keeps control names
 * unique across all screens, since controls are looked up by name alone. The third drives
 * joinEditors with small rows and screens, expecting either a join in the rows' order or a
 * std::logic_error whose message names the panel.
 */
#include "app/menu_buttons.h"
#include "editors/registry/editor_registry.h"

#include <QString>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// Linear search where controls without a name are skipped rather than compared, and the first
// match wins; returns nullptr when nothing matches, which the callers turn into a failed
// expectation.
const ControlDescription* controlNamed(const EditorScreen& screen, const char* name) {
    for (const ControlDescription& control : screen.controls)
        if (control.name && QString(control.name) == name) return &control;
    return nullptr;
}

} // namespace

// The table menu, the editors' rows and their screens are joined by names: a name that
// matches nothing would open nothing, or leave a button or a focus without a control.
TEST(EditorRegistry, MenuButtonsRowsAndScreensAgree) {
    const EditorRegistry& registry = editorRegistry();
    std::set<QString> opened;
    std::set<QString> panels;
    for (const EditorDescription& editor : registry.editors) {
        SCOPED_TRACE(editor.row.panel);
        opened.insert(editor.row.menuButton);
        // set::insert reports false in .second when the panel was already seen, so a second row
        // for the same panel fails here.
        EXPECT_TRUE(panels.insert(editor.row.panel).second);
        // The join must pair each row with the screen of the same panel; STREQ compares the texts,
        // not the pointers.
        EXPECT_STREQ(editor.screen.panel, editor.row.panel);
        // A row may have no focus control (nullptr); only a named one has to exist on its screen.
        if (editor.row.focusControl) {
            EXPECT_NE(controlNamed(editor.screen, editor.row.focusControl), nullptr);
        }
        for (const EditorInstance::Exit& exit : editor.row.exits) {
            const ControlDescription* button = controlNamed(editor.screen, exit.button);
            // ASSERT ends the test on a missing button, so the next line never dereferences null.
            ASSERT_NE(button, nullptr) << exit.button;
            EXPECT_EQ(button->kind, ControlKind::Button) << exit.button;
        }
    }
    // Every button of the menu but "Sair" opens an editor, and every editor's button
    // is on the menu.
    std::set<QString> menu;
    // "BotSair" leaves the menu instead of opening an editor, so it is the one button kept out of
    // the comparison.
    for (const MenuButton& button : menuButtons())
        if (QString(button.name) != "BotSair") menu.insert(button.name);
    // Comparing sets catches both directions: a menu button no editor opens, and an editor whose
    // button the menu lacks. Two editors on one button collapse into one entry and still pass.
    EXPECT_EQ(opened, menu);
    EXPECT_NE(registry.rebuildPerMilligramTable, nullptr);
}

// A control is found by its name in whichever screen holds it, so no two screens may
// share one.
TEST(EditorRegistry, NoControlNameIsInTwoScreens) {
    std::map<QString, QString> screenOf;
    for (const EditorDescription& editor : editorRegistry().editors)
        for (const ControlDescription& control : editor.screen.controls)
            if (control.name) {
                // emplace leaves an existing entry untouched and returns it with added false, so
                // known then holds the first screen that used the name; the same name twice in one
                // screen is accepted.
                const auto [known, added] = screenOf.emplace(control.name, editor.screen.panel);
                EXPECT_TRUE(added || known->second == editor.screen.panel)
                    << control.name << " in " << known->second.toStdString() << " and "
                    << editor.screen.panel;
            }
}

TEST(EditorRegistry, AJoinThatLeavesARowOrAScreenAloneIsAFaultNamingThePanel) {
    // Only the panel varies; the other fields are fixed because only the panel takes part in the
    // join.
    const auto row = [](const char* panel) {
        return EditorInstance{.menuButton = "BotUso",
                              .panel = panel,
                              .container = Container::Menu,
                              .bounds = {},
                              .fills = true,
                              .lockTarget = 0,
                              .tableSet = "USO",
                              .focusControl = nullptr,
                              .exits = {}};
    };
    const auto screen = [](const char* panel) {
        return EditorScreen{.panel = panel, .title = "", .controls = {}};
    };
    struct Case {
        const char* what;
        std::vector<EditorInstance> rows;
        std::vector<EditorScreen> screens;
        const char* fault; // nullptr: joined
    };
    // The first case gives rows B, A and screens A, B, so it proves the output follows the rows,
    // not the screens. A null panel is reported as "(none)".
    const Case cases[] = {
        {"joined in the rows' order", {row("B"), row("A")}, {screen("A"), screen("B")}, nullptr},
        {"a row without a screen",
         {row("A"), row("B")},
         {screen("A")},
         "no screen has the panel of the editor row B"},
        {"a screen without a row",
         {row("A")},
         {screen("A"), screen("C")},
         "no editor row has the panel of the screen C"},
        {"two rows of one panel", {row("A"), row("A")}, {screen("A")}, "two editor rows have the panel A"},
        {"two screens of one panel", {row("A")}, {screen("A"), screen("A")}, "two screens have the panel A"},
        {"a row without a panel",
         {row(nullptr)},
         {screen("A")},
         "no screen has the panel of the editor row (none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.fault) {
            const std::vector<EditorDescription> joined = joinEditors(c.rows, c.screens);
            ASSERT_EQ(joined.size(), c.rows.size());
            for (std::size_t i = 0; i < joined.size(); ++i) {
                // Entry i of the result must carry row i together with the screen of that row's
                // panel.
                EXPECT_STREQ(joined[i].row.panel, c.rows[i].panel);
                EXPECT_STREQ(joined[i].screen.panel, c.rows[i].panel);
            }
            continue;
        }
        try {
            joinEditors(c.rows, c.screens);
            // Reached only if joinEditors returned normally for a case that should have thrown.
            ADD_FAILURE() << "joined";
        } catch (const std::logic_error& fault) {
            // The whole message is compared, so its wording is part of what the test holds
            // joinEditors to.
            EXPECT_STREQ(fault.what(), c.fault);
        }
    }
}
