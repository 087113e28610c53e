#pragma once

// A box shown by a small program of its own (dadevi-notice), for when the program's interface
// thread cannot show one: busy, frozen, or lost in a fault of its own.
//   crash/gui/outside_notice.h: ShowNoticeOutside, NoticeProgramPath.

#include <string>

// The helper next to the running program, else the one found on the PATH ("dadevi-notice").
// DADEVI_NOTICE_PROGRAM, when set, names it instead; set empty, no helper is started.
std::string NoticeProgramPath();

// Starts the helper, detached in a session of its own, to show caption and message; it
// stays until the user closes it, also after the program ended. Does not wait. False when
// the helper could not be started.
bool ShowNoticeOutside(const std::string& caption, const std::string& message);
