#pragma once

#include "editor_screens.h"
#include "editor_table.h"

#include <vector>

// One editor of the table menu: its row (how it opens and how it is left) and the
// screen of its panel.
struct EditorDescription {
    EditorInstance row;
    EditorScreen screen;
};

// What the groups of editors give the table editors: every editor, in the order of
// their rows, and the rebuild that closing the window runs in gram mode. The program's
// own is joined in editors/registry/.
struct EditorRegistry {
    std::vector<EditorDescription> editors;
    void (*rebuildPerMilligramTable)() = nullptr;
};
