#pragma once

#include <QRect>
#include <vector>

class TableEditors;
struct EditorInstance;

// What an exit button does, step by step; Custom runs the exit's own handler.
// PostAndClose posts and closes the set without leaving, for steps that follow it.
// StoreAndClose posts the current row only when something in it changed (an untouched
// new row goes), then closes the set and leaves.
enum class ExitStep { SaveAndClose, PostAndClose, StoreAndClose, LeaveOpen, CancelAndClose, Relock, Custom };

enum class Container { Menu, Window };

// Named handlers of an editor's row.
using OpenHandler = void (*)(TableEditors& editors, const EditorInstance& editor);
using EditorHandler = void (*)(TableEditors& editors);

// One table editor of the main window: how it opens and how its exit buttons leave it.
struct EditorInstance {
    const char* menuButton;
    const char* panel;
    Container container;
    QRect bounds;
    bool fills;
    int lockTarget; // 0: the editor's grid is never locked
    const char* tableSet;
    const char* focusControl; // nullptr: the editor takes no focus when opened
    struct Exit {
        const char* button;
        std::vector<ExitStep> steps;
        EditorHandler custom = nullptr;
    };
    std::vector<Exit> exits;
    // In place of the standard open.
    OpenHandler open = nullptr;
    // Fills the row that the standard open adds to an empty table set.
    EditorHandler fillNewRow = nullptr;
    // The password panel of the lock that guards the editor's grid.
    const char* lock = "PainelSenha";
};
