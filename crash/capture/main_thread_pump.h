#pragma once

// Keeps the main thread's windows alive while it waits for a report thread that shows a
// dialog: pending window messages are dispatched, user input and quit requests are dropped.
//   crash/capture/main_thread_pump.h: PumpWindowMessages, kMessagesPerStep.

// One step of the wait: at most kMessagesPerStep messages; keyboard and mouse input is
// dropped with a beep, a quit request is dropped.
void PumpWindowMessages();

inline constexpr int kMessagesPerStep = 11;
