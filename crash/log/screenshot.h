#pragma once

// The screenshot that may accompany a report: the program's windows with the control that
// had the focus framed in red and the mouse cursor drawn in.
//   crash/log/screenshot.h: TakeScreenshot, SaveScreenshotPng.
// Both run in the user-interface thread (through the event slot during a report run).

#include <QImage>
#include <string>

// The foreground window alone (foregroundOnly), else the bounding rectangle of every
// visible window of the program, clipped to the screen. A null picture when the program
// shows no window.
QImage TakeScreenshot(bool foregroundOnly);

// Saves the picture as a PNG file in the colours of the screen's depth; false when it
// could not be written.
bool SaveScreenshotPng(const QImage& picture, const std::string& fileName);
