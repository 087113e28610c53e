#pragma once

#include "editor_screens.h"
#include "editor_table.h"

#include <vector>

// Each group of editors keeps its rows and screens in its own files; the table and the
// screens of the window join them in this order.
std::vector<EditorInstance> dosageEditors();
std::vector<EditorScreen> dosageScreens();
std::vector<EditorInstance> conversionEditors(); // editors/substances/conversion_editors.cpp
std::vector<EditorScreen> conversionScreens();
std::vector<EditorInstance> excipientEditors(); // editors/substances/excipient_editors.cpp
std::vector<EditorScreen> excipientScreens();
std::vector<EditorInstance> substanceEditors(); // editors/substances/substance_editors.cpp
std::vector<EditorScreen> substanceScreens();
