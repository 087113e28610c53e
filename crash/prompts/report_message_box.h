#pragma once

// The plain message boxes of the reporter: the exception's box (dialog kind 1, and the
// fallback of the other dialogs) and the result box of a delivery.
//   crash/prompts/report_message_box.h: ShowExceptionMessageBox, ShowDeliveryResultBox,
//   ShowReportNotice, RunMessageBox.

#include "crash/gui/gui_thread.h"
#include "crash/options/module_options.h"

#include <QMessageBox>
#include <string>

// The exception's message under the caption "Error occurred" (text 3), with the stop icon,
// modal, above the other windows, in the user-interface thread. False when no box could be
// shown: the program has no widget application, or its interface thread did not answer.
bool ShowExceptionMessageBox(TGuiThreadCalls& gui, const std::string& message,
                             const TDadeviModuleOptions& options);

// After a delivery: "The message was sent successfully." (text 144) with the information
// icon, or "Sorry, sending the message didn't work." (text 145) with the stop icon, under
// the caption "Information." (text 0). False when no box could be shown.
bool ShowDeliveryResultBox(TGuiThreadCalls& gui, bool sent, const TDadeviModuleOptions& options);

// A notice about the report itself (where it could not be saved), with the warning icon.
// False when no box could be shown.
bool ShowReportNotice(TGuiThreadCalls& gui, const std::string& caption, const std::string& message);

// The box itself; runs in the user-interface thread while the freeze watchdog holds still.
// Details, when given, wait behind the box's details button.
void RunMessageBox(const std::string& caption, const std::string& message,
                   QMessageBox::Icon icon = QMessageBox::Critical, const std::string& details = {});
