#pragma once

// Keeps the main thread's windows alive while it waits for a report thread that shows a
// dialog: pending window messages are dispatched, user input and quit requests are dropped.
//   crash/threads/main_thread_pump.h: PumpWindowMessages.

// One step of the wait: the pending messages are dispatched, as one batch (the framework
// hands them over together, so the step is not cut after a number of messages); keyboard
// and mouse input is dropped with a beep, a quit request is dropped.
void PumpWindowMessages();
