#pragma once

// Whether what a window painted is what the display shows: a paint that stayed in the
// window's buffer never reached the user.
//   crash/dialogs/shown_on_screen.h: TScreenCheck, CheckShownOnScreen.

#include <QWidget>

enum class TScreenCheck {
    Shown,    // the display shows the window's own picture
    NotShown, // the display shows something else there (black, what lies beneath)
    Unknown,  // the display cannot be read back (the platform does not tell)
};

// Reads the window's area back from the display and compares it with the window painted
// anew. Sends the window and its children paint events of their own (into a picture).
TScreenCheck CheckShownOnScreen(QWidget& window);
