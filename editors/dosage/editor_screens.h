#pragma once

#include "db_grid.h"

#include <QRect>
#include <vector>

// The looks of an editor panel: title strip, grid, note under the grid, exit buttons.
struct EditorScreen {
    const char* panel;
    const char* title;
    const char* grid;
    QRect gridBounds;
    std::vector<GridColumn> columns; // empty: every column of the table set
    std::vector<EnterStep> enterSteps;
    const char* note; // nullptr: none
    QRect noteBounds;
    int notePixels;
    struct Button {
        const char* name;
        const char* caption;
        QRect bounds;
    };
    std::vector<Button> buttons;
};

const std::vector<EditorScreen>& editorScreens();
