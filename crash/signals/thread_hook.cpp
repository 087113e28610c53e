/*
 * Wraps thread creation so that a thread made while the reporter is active, by a thread that is
 * not excluded, starts in a trampoline instead of its own routine. CreateHookedThread enters the
 * thread in the registry as creating and hands a heap record to the real create function. The new
 * thread copies and frees that record, installs its alternate signal stack, marks itself started
 * with its stack top and priority, and runs the body. The body saves a sigsetjmp point, so ending
 * the thread after an unhandled exception returns there. A scope object then removes the registry
 * entry and the alternate stack on every way out of the trampoline.
 */
#include "crash/signals/thread_hook.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/signals/signal_hooks.h"
#include "crash/threads/thread_state.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The caller's start routine and argument plus the registry key; CreateHookedThread allocates it,
// and either the new thread or a failed create frees it.
struct TThreadStart {
    void* (*StartRoutine)(void*);
    void* Argument;
    std::uint64_t Key;
};

// A thread whose start routine lies in the framework's library is one of its thread objects,
// given to the routine as its argument.
QThread* frameworkThreadOf(void* (*startRoutine)(void*), void* argument) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(startRoutine), &info) == 0 || !info.dli_fname) return nullptr;
    const std::string_view file = info.dli_fname;
    return file.find("libQt6Core.so") != std::string_view::npos ? static_cast<QThread*>(argument) : nullptr;
}

// The thread's body; ending the thread after an unhandled exception comes back here.
void* runThreadBody(const TThreadStart& start) {
    TThreadState& me = ThisThread();
    // A nonzero return means the thread came back through the saved point, and 1 becomes its
    // result; the 1 passed to sigsetjmp also saves the signal mask, so the jump restores it.
    if (sigsetjmp(me.ThreadExit, 1) != 0) {
        me.ThreadExitArmed = false;
        return reinterpret_cast<void*>(1);
    }
    me.ThreadExitArmed = true;
    void* result = start.StartRoutine(start.Argument);
    me.ThreadExitArmed = false;
    return result;
}

void* threadTrampoline(void* argument) {
    // The record is copied to the stack first so it can be freed at once; nothing reads it after
    // this.
    const TThreadStart start = *static_cast<TThreadStart*>(argument);
    delete static_cast<TThreadStart*>(argument);
    TThreadState& me = ThisThread();
    InstallAlternateStack();
    std::uintptr_t low = 0, high = 0;
    CurrentStackBounds(low, high);
    Reporter().Threads.MarkStarted(start.Key, me.Id, pthread_self(), high,
                                   getpriority(PRIO_PROCESS, static_cast<id_t>(me.Id)));
    // Also when the thread ends through pthread_exit or cancellation (an unwinding).
    struct Leave {
        std::uint64_t Key;
        ~Leave() {
            Reporter().Threads.Remove(Key);
            RemoveAlternateStack();
        }
    } leave{start.Key};
    return runThreadBody(start);
}

} // namespace

int CreateHookedThread(TPthreadCreate realCreate, pthread_t* thread, const pthread_attr_t* attributes,
                       void* (*startRoutine)(void*), void* argument) {
    TReporterState& state = Reporter();
    if (!state.Active.load() || ThisThread().Excluded)
        return realCreate(thread, attributes, startRoutine, argument);
    auto* start = new TThreadStart{startRoutine, argument, 0};
    start->Key = state.Threads.AddCreating(startRoutine, argument, frameworkThreadOf(startRoutine, argument));
    const int failure = realCreate(thread, attributes, threadTrampoline, start);
    // On failure the trampoline never runs, so the registry entry and the record are undone here;
    // on success the new thread owns the record.
    if (failure != 0) {
        state.Threads.Remove(start->Key);
        delete start;
    }
    return failure;
}
