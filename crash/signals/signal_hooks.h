#pragma once

// Operating-system faults become exception objects: handlers for SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT, run on an alternate signal stack so that a stack overflow is caught too.
//   crash/signals/signal_hooks.h: InstallSignalHooks, InstallAlternateStack,
//   RemoveAlternateStack, RaiseSignalException, EndRaisingThread.

#include <csignal>

void InstallSignalHooks();
// Every thread needs its own alternate stack (the thread hook gives one to each new thread).
void InstallAlternateStack();
void RemoveAlternateStack();

// Builds the exception object of a signal and runs the raise-time check on it (an
// unhandled exception: it is reported before this returns).
void RaiseSignalException(int signal, siginfo_t* info, void* context);

// Ends the raising thread with exit code 1 after an unhandled exception; in the main thread
// the program halts with exit code 1.
[[noreturn]] void EndRaisingThread();

// Runs before the program halts there: the start-up sets it to wait for the deliveries of
// the background threads, which the halt would cut off.
extern void (*BeforeProgramHalts)();
