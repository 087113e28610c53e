#pragma once

// A copy to the clipboard that outlives the program: on X11 the clipboard is served by the
// program that owns it, and a report run often ends the program right after the copy.
//   crash/gui/clipboard_keeper.h: KeepClipboardText.

#include <QString>

// Hands the text to a small detached helper (xclip) that owns the X clipboard until another
// copy replaces it; a clipboard manager, where one runs, takes it from there as from any
// program. False when the helper could not start (no X11, no xclip): the copy then lasts
// as long as the program.
bool KeepClipboardText(const QString& text);
