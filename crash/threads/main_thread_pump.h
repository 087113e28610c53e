#pragma once

// Keeps the main thread's windows alive while it waits for a report thread that shows a
// dialog: pending window messages are dispatched, user input and quit requests are dropped.
//   crash/threads/main_thread_pump.h: PumpWindowMessages, kTakesInputWhileWaiting.

// A window with this property set to true gets the user's input all the same (the progress
// window of a delivery: its cancel and Escape).
inline constexpr const char* kTakesInputWhileWaiting = "dadeviTakesInputWhileWaiting";

// One step of the wait: the pending messages are dispatched, as one batch (the framework
// hands them over together, so the step is not cut after a number of messages); keyboard
// and mouse input is dropped with a beep (except for a window that takes input while
// waiting), a quit request is dropped.
void PumpWindowMessages();
