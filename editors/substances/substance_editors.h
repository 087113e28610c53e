#pragma once

#include <vector>

struct EditorInstance;
struct EditorScreen;

// The rows and screens of the special situations, the controlled lists and the
// posology table, joined in the editor registry.
std::vector<EditorInstance> substanceEditors();
std::vector<EditorScreen> substanceScreens();
