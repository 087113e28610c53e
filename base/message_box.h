#pragma once

#include <QString>

class QDialog;

// A plain modal message box with an OK button, the way the program reports a refusal.
// A "\r" inside the text is a line break.
void mostraMensagem(const QString& text);

// A warning box that asks Yes or No; true for Yes. CR LF, or a lone CR, is a line break.
bool confirmaAviso(const QString& text);

// Runs a modal box, then gives the activation back to the window that had it. A window
// manager does that by itself; without one (a kiosk, Xvfb) nobody would, and the
// window's accelerators would stay dead until the user clicked it.
int execAndGiveActivationBack(QDialog& box);
