/*
 * Implements the exported entry points. ExceptionManager turns an already-caught exception into a
 * dispatch request under the report lock. It takes the exception from its argument, else from the
 * catch clause in progress, else from the thread's last raise, in that order. The DadeviLog_Call*
 * functions pass thread creation, start, exit, signals and raises from library modules on to the
 * main program's thread list, signal path and raise check.
 */
#include "crash/entry/exception_manager.h"

#include "crash/dispatch/cxx_exception_header.h"
#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/raise/raise_check.h"
#include "crash/signals/signal_hooks.h"
#include "crash/signals/thread_hook.h"
#include "crash/threads/thread_state.h"

#include <sys/resource.h>

bool ExceptionManager(const TDadeviExceptionObject* exceptionObject, void* exceptionAddress, int outputMode,
                      void* module) {
    TReporterState& state = Reporter();
    TThreadState& me = ThisThread();
    bool result = true;
    // An early return from the body leaves result true, so the framework's own handling still
    // runs.
    RunGuarded([&] {
        TReportLock lock;
        // Nothing is reported when the lock cannot be taken, when the reporter is inactive or when
        // this thread is excluded.
        if (!TakeReportLock(lock) || !state.Active.load() || me.Excluded) return;
        TDadeviExceptionObject exception;
        if (exceptionObject && !exceptionObject->Empty())
            exception = *exceptionObject;
        else
            exception = CurrentCaughtException();
        if (exception.Empty() && me.LastRaisedType)
            exception = DescribeException(me.LastRaisedType, me.LastRaisedObject);
        if (exception.Empty()) return;

        TDispatchRequest request;
        request.Type = exception.Type;
        request.Object = exception.Object;
        request.Address = reinterpret_cast<std::uintptr_t>(exceptionAddress);
        // A missing address is taken from the thread's last raise, but only when that raise threw
        // this same object.
        if (request.Address == 0 && exception.Object == me.LastRaisedObject)
            request.Address = me.LastRaisedAddress;
        // What reaches the framework's handler escaped the program's own handling.
        request.Handled = !me.InFrameworkHandler;
        request.OutputMode = outputMode;
        request.CallerModule = reinterpret_cast<std::uintptr_t>(module);
        // Its frames are gone: the call stack comes from the copy taken when it was raised.
        request.FromRawCopy = true;
        result = DispatchException(request);
    });
    return result;
}

int DadeviLog_CallCreateThread(pthread_t* thread, const pthread_attr_t* attributes,
                               void* (*startRoutine)(void*), void* argument) {
    return CreateHookedThread(RealPthreadCreate(), thread, attributes, startRoutine, argument);
}

void DadeviLog_CallResumeThread(pid_t threadId) {
    TDadeviThreadInfo info;
    if (!Reporter().Threads.Find(threadId, info)) return;
    // Marks the thread as started, with its scheduling priority read at this moment.
    Reporter().Threads.MarkStarted(info.Key, threadId, info.Handle, info.StackBase,
                                   getpriority(PRIO_PROCESS, static_cast<id_t>(threadId)));
}

void DadeviLog_CallExitThread(void* exitCode) {
    // The thread leaves the list before pthread_exit, which never returns.
    Reporter().Threads.RemoveThread(ThisThread().Id);
    pthread_exit(exitCode);
}

void DadeviLog_CallExceptObject(int signal, siginfo_t* info, void* context) {
    RaiseSignalException(signal, info, context);
}

void DadeviLog_CallGeneralRaise(_Unwind_Exception* exception, void* raiseAddress) {
    const cxx_abi::Thrown thrown = cxx_abi::CxxExceptionOf(exception);
    TRaiseRequest request;
    request.Type = thrown.Type;
    request.Object = thrown.Object;
    request.Address = reinterpret_cast<std::uintptr_t>(raiseAddress);
    request.RaisingFrame = request.Address;
    // The copy starts at this function's own frame, so it takes in every frame that called into
    // the raise.
    request.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    request.Unwind = exception;
    RaiseCheck(request);
}
