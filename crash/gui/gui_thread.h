#pragma once

// Work that must run in the framework's user-interface thread during a report run (the
// dialog, the window items, the screenshot): through the event slot when the raising thread
// is that thread, else posted to it.
//   crash/gui/gui_thread.h: TGuiThreadCalls, HasWidgetApplication.

#include "crash/dispatch/events.h"

#include <functional>

// True when the program has a widget application object (it can show windows).
bool HasWidgetApplication();

class TGuiThreadCalls {
public:
    explicit TGuiThreadCalls(TRunInRaisingThread runInRaisingThread);

    // Runs work in the user-interface thread and waits until it ends. False when there is
    // no application object, or the interface thread did not take the work up within two
    // seconds (it is busy or frozen); then the later calls of this run give up at once.
    bool Run(const std::function<void()>& work);
    // Leaves work in the user-interface thread's queue without waiting: it runs when that
    // thread is back at its event loop, unless the program ended first.
    void Post(std::function<void()> work);
    // True once a call of this run found the interface thread busy or frozen.
    bool GaveUp() const { return GaveUp_; }

private:
    TRunInRaisingThread RunInRaisingThread_;
    bool GaveUp_ = false;
};
