#pragma once

#include "editors/dosage/pattern/editor_description.h"

#include <vector>

// The editors of the table menu: each group's rows joined with its screens, built once
// on first use. A fault of the join (see joinEditors) throws there, at start-up.
const EditorRegistry& editorRegistry();

// The rows joined with the screens of their panels, in the order of the rows. A row
// without a screen, a screen without a row, or a panel named twice among the rows or
// among the screens is a fault of the program: std::logic_error naming the panel.
std::vector<EditorDescription> joinEditors(std::vector<EditorInstance> rows,
                                           std::vector<EditorScreen> screens);
