#pragma once

#include <QString>

// A plain modal message box with an OK button, the way the program reports a refusal.
// A "\r" inside the text is a line break.
void mostraMensagem(const QString& text);
