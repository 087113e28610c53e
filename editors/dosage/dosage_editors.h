#pragma once

#include <vector>

struct EditorInstance;
struct EditorScreen;

// The editors of the dosage forms and units: their rows (dosage_editors.cpp) and their
// screens (dosage_screens.cpp), joined by panel name in the editor registry.
std::vector<EditorInstance> dosageEditors();
std::vector<EditorScreen> dosageScreens();
