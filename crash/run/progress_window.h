#pragma once

// A plain progress window for a delivery in a windowed program: the caption, the status line
// and the bar, kept in the interface thread and fed from the delivering thread. The dialogs
// may put a window of their own look behind the same interface.
//   crash/run/progress_window.h: MakeProgressWindow.

#include "crash/delivery/delivery_progress.h"
#include "crash/run/gui_thread.h"

#include <memory>
#include <string>

// The window for a delivery whose progress is switched on (SendFlags member 0) in a program
// with a widget application; the silent kind otherwise. While it is open, a failed method's
// message is shown in a box captioned "Error.".
std::unique_ptr<TDeliveryProgress> MakeProgressWindow(std::shared_ptr<TGuiThreadCalls> gui,
                                                      const std::string& caption);
