#include "crash/raise/raise_check.h"

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/raise/handler_search.h"
#include "crash/threads/thread_state.h"

#include <cerrno>

namespace {

std::uintptr_t frameworkStartRoutine(pid_t threadId) {
    TDadeviThreadInfo info;
    if (!Reporter().Threads.Find(threadId, info) || !info.FrameworkThread) return 0;
    return reinterpret_cast<std::uintptr_t>(info.StartRoutine);
}

TRaiseClassification classify(const TRaiseRequest& request, TThreadState& me) {
    TReporterState& state = Reporter();
    TRaiseClassification result;
    if (request.Hint == TRaiseHint::Unhandled || !request.Unwind) return result;

    const THandledCacheKey key{request.Type, request.Address, request.StackPointer};
    if (state.HandledCache.Find(key, result)) return result;

    const THandlerSearch search =
        SearchHandlers(request.Unwind, request.RaisingFrame, frameworkStartRoutine(me.Id));
    // A walk that never met the raising frame proves nothing: leave the exception to the
    // unhandled-exception handler, which sees every exception that nothing catches.
    if (!search.Found) {
        result.Handled = true;
        return result;
    }
    // Static initialisers and destructors run under no guard of the run-time here: a
    // catching frame met while units start or end is the program's own, so the exception
    // counts as handled then too.
    result = search.Result;
    state.HandledCache.Add(key, result);
    return result;
}

} // namespace

TRaiseClassification RaiseCheck(const TRaiseRequest& request) {
    TThreadState& me = ThisThread();
    TRaiseClassification result;
    result.Handled = true;
    bool idle = false;
    if (!me.InRaiseCheck.compare_exchange_strong(idle, true)) return result;
    const int savedErrno = errno;
    TReporterState& state = Reporter();

    state.LastExceptionObject.store(request.Object);
    state.LastExceptionAddress.store(request.Address);
    me.LastRaisedType = request.Type;
    me.LastRaisedObject = request.Object;
    me.LastRaisedAddress = request.Address;

    if (state.Active.load() && !me.Excluded && request.Type) {
        RunGuarded([&] {
            std::uintptr_t low = 0, high = 0;
            CurrentStackBounds(low, high);
            const std::uintptr_t sp = request.StackPointer;
            if (sp >= low && sp < high) state.RawStack.Take(request.Object, me.Id, request.Address, sp, high);
            if (request.Hint == TRaiseHint::Handled) return;
            result = classify(request, me);
        });
        if (!result.Handled) {
            TDispatchRequest dispatch;
            dispatch.Type = request.Type;
            dispatch.Object = request.Object;
            dispatch.Address = request.Address;
            dispatch.Handled = false;
            dispatch.StackPointer = request.StackPointer;
            dispatch.Context = request.Context;
            // Still inside the check: exceptions raised while this one is reported (in event
            // handlers of this thread) are not checked again.
            DispatchException(dispatch);
        }
    }
    me.InRaiseCheck.store(false);
    if (ExternalSignalWaiting.load(std::memory_order_relaxed)) TakeUpExternalSignal();
    errno = savedErrno;
    return result;
}
