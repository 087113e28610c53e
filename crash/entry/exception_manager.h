#pragma once

// The exported entry points of the reporter, visible from the executable so that library
// modules reach the main program's reporter.
//   crash/entry/exception_manager.h: ExceptionManager and the DadeviLog_Call* forwarders.

#include "crash/dispatch/exception_object.h"

#include <csignal>
#include <pthread.h>
#include <sys/types.h>
#include <unwind.h>

extern "C" {

// The single entry for an exception that is already caught. exceptionObject may be null:
// then the exception being handled by the calling catch clause is used, else the last one
// raised. exceptionAddress null: where it was raised. outputMode: 0 console, 1 windowed,
// 2 web. module: the caller's module handle (any address inside it), or null. Returns true
// when the framework's own handling shall still run.
bool ExceptionManager(const TDadeviExceptionObject* exceptionObject, void* exceptionAddress, int outputMode,
                      void* module);

// What the thread and raise hooks of a library module pass on to the main program.
int DadeviLog_CallCreateThread(pthread_t* thread, const pthread_attr_t* attributes,
                               void* (*startRoutine)(void*), void* argument);
void DadeviLog_CallResumeThread(pid_t threadId);
[[noreturn]] void DadeviLog_CallExitThread(void* exitCode);
void DadeviLog_CallExceptObject(int signal, siginfo_t* info, void* context);
void DadeviLog_CallGeneralRaise(_Unwind_Exception* exception, void* raiseAddress);
}
