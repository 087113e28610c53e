#pragma once

// The progress window of a delivery in a windowed program (crash/dialogs/progress_window.h)
// behind the delivery's interface, fed from the delivering thread.
//   crash/prompts/delivery_progress_window.h: MakeProgressWindow.

#include "crash/delivery/delivery_progress.h"
#include "crash/gui/gui_thread.h"
#include "crash/options/module_options.h"

#include <memory>

// The window for a delivery whose progress is switched on (SendFlags member 0) in a program
// with a widget application, in the corner of the screen for a background delivery; the
// silent kind otherwise. A failed method's message recorded while it is open is shown in a
// box captioned "Error." after it closed.
std::unique_ptr<TDeliveryProgress> MakeProgressWindow(std::shared_ptr<TGuiThreadCalls> gui,
                                                      const TDadeviModuleOptions& options, bool background);
