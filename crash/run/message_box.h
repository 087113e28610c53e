#pragma once

// The plain message box of a report run (dialog kind 1).
//   crash/run/message_box.h: ShowExceptionMessageBox, RunMessageBox.

#include "crash/options/module_options.h"
#include "crash/run/gui_thread.h"

#include <string>

// The exception's message under the caption "Error occurred" (text 3), with the stop icon,
// modal, above the other windows, in the user-interface thread. False when no box could be
// shown: the program has no widget application, or its interface thread did not answer.
bool ShowExceptionMessageBox(TGuiThreadCalls& gui, const std::string& message,
                             const TDadeviModuleOptions& options);

enum TMessageBoxIcon { mbStop, mbInformation };

// The box itself; runs in the user-interface thread while the freeze watchdog holds still.
void RunMessageBox(const std::string& caption, const std::string& message, TMessageBoxIcon icon = mbStop);
