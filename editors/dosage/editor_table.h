#pragma once

#include <QRect>
#include <vector>

// What an exit button does, step by step.
enum class ExitStep { SaveAndClose, LeaveOpen, CancelAndClose, Relock };

enum class Container { Menu, Window };

// One table editor of the main window: how it opens and how its exit buttons leave it.
struct EditorInstance {
    const char* menuButton;
    const char* panel;
    Container container;
    QRect bounds;
    bool fills;
    int lockTarget; // 0: the editor's grid is never locked
    const char* tableSet;
    const char* focusControl;
    struct Exit {
        const char* button;
        std::vector<ExitStep> steps;
    };
    std::vector<Exit> exits;
};

// The editors of units, unit conversions, component groups and uses; the editors of
// the other tables add their rows here.
const std::vector<EditorInstance>& editorInstances();
