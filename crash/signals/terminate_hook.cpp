#include "crash/signals/terminate_hook.h"

#include "crash/dispatch/exception_object.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/raise/raise_check.h"
#include "crash/signals/signal_hooks.h"
#include "crash/threads/thread_state.h"

#include <exception>

namespace {

void onTerminate() {
    TThreadState& me = ThisThread();
    TReporterState& state = Reporter();
    if (++me.TerminateDepth == 1 && state.Active.load() && !me.Excluded) {
        RunGuarded([&] {
            // The exception that left the thread; its frames are still on the stack when
            // nothing caught it.
            const TDadeviExceptionObject current = CurrentCaughtException();
            if (current.Empty()) return;
            const std::uintptr_t address = current.Object == me.LastRaisedObject ? me.LastRaisedAddress : 0;
            // The same exception was already handed over when it was raised. (Compared per
            // exception: another thread's exception raised at the same place is reported.)
            if (current.Object == me.DispatchedObject && address == me.DispatchedAddress) return;
            TRaiseRequest request;
            request.Type = current.Type;
            request.Object = current.Object;
            request.Address = address;
            request.StackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            request.Hint = TRaiseHint::Unhandled;
            RaiseCheck(request);
        });
    }
    EndRaisingThread();
}

} // namespace

void InstallTerminateHook() {
    std::set_terminate(onTerminate);
}
