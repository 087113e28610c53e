#pragma once

#include <QString>

// For scripts that drive the program from outside (tools/menu-walk.sh): writes to
// `file`, a line at a time, what they can't see through the display: the panels
// shown and hidden (with the place of their buttons on the screen), the control
// that takes the keyboard, and every other window that comes up (a message box, a
// crash dialog) with its text.
void startWalkLog(const QString& file);
