#include "crash/signals/signal_hooks.h"

#include "crash/dispatch/exception_classes.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/dispatch/run_in_progress.h"
#include "crash/raise/raise_check.h"
#include "crash/threads/thread_state.h"
#include "crash/trace/memory_map.h"
#include "crash/watch/run_time_limit.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <type_traits>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAlternateStackSize = 256 * 1024;
constexpr std::size_t kGuardSize = 4096;
// A fault this close below the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// The exception object of a fault lives in the faulting thread until its report is done.
// Plain bytes: a thread-local object with a destructor registers that destructor, with an
// allocation, on its first use in each thread, and a fault may come while the allocator's
// lock is held (a corrupted heap aborts inside the allocator).
struct SignalException {
    alignas(EExternal) unsigned char Storage[sizeof(EExternal)];
};
static_assert(std::is_trivially_destructible_v<SignalException>);
thread_local SignalException signalException __attribute__((tls_model("initial-exec")));

template <typename Class>
EExternal* makeException(int signal, const siginfo_t* info, std::uintptr_t faultAddress,
                         const char* message) {
    static_assert(sizeof(Class) <= sizeof(SignalException::Storage) && alignof(Class) <= alignof(EExternal));
    return new (signalException.Storage) Class(signal, info->si_code, faultAddress, message);
}

// Builds the object for the signal; returns its dynamic type.
const std::type_info& buildException(int signal, const siginfo_t* info, const ucontext_t* context) {
    const auto ip = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    const auto sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
    char message[EExternal::kMessageSize];
    switch (signal) {
    case SIGSEGV:
        if (fault + kStackOverflowReach >= sp && fault < sp + 4096) {
            makeException<EStackOverflow>(signal, info, fault, "Stack overflow.");
            return typeid(EStackOverflow);
        } else {
            // Bit 1 of the page-fault error code tells a write from a read.
            const char* access = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? "Write" : "Read";
            // The module is named by its full file name; code outside any file (a jump to
            // nowhere) has none.
            char module[4096];
            if (MappedFileOf(ip, module, sizeof module))
                std::snprintf(message, sizeof message,
                              "Access violation at address %016" PRIXPTR
                              " in module '%s'. %s of address %016" PRIXPTR ".",
                              ip, module, access, fault);
            else
                std::snprintf(message, sizeof message,
                              "Access violation at address %016" PRIXPTR ". %s of address %016" PRIXPTR ".",
                              ip, access, fault);
            makeException<EAccessViolation>(signal, info, fault, message);
            return typeid(EAccessViolation);
        }
    case SIGBUS:
        std::snprintf(message, sizeof message,
                      "Bus error at address %016" PRIXPTR ". Access of address %016" PRIXPTR ".", ip, fault);
        makeException<EBusError>(signal, info, fault, message);
        return typeid(EBusError);
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV:
            makeException<EDivByZero>(signal, info, 0, "Division by zero.");
            return typeid(EDivByZero);
        case FPE_INTOVF:
            makeException<EIntOverflow>(signal, info, 0, "Integer overflow.");
            return typeid(EIntOverflow);
        case FPE_FLTDIV:
            makeException<EZeroDivide>(signal, info, 0, "Floating point division by zero.");
            return typeid(EZeroDivide);
        case FPE_FLTOVF:
            makeException<EOverflow>(signal, info, 0, "Floating point overflow.");
            return typeid(EOverflow);
        case FPE_FLTUND:
            makeException<EUnderflow>(signal, info, 0, "Floating point underflow.");
            return typeid(EUnderflow);
        default:
            makeException<EInvalidOp>(signal, info, 0, "Invalid floating point operation.");
            return typeid(EInvalidOp);
        }
    case SIGILL:
        if (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) {
            std::snprintf(message, sizeof message, "Privileged instruction at address %016" PRIXPTR ".", ip);
            makeException<EPrivilege>(signal, info, 0, message);
            return typeid(EPrivilege);
        }
        std::snprintf(message, sizeof message, "Illegal instruction at address %016" PRIXPTR ".", ip);
        makeException<EIllegalInstruction>(signal, info, 0, message);
        return typeid(EIllegalInstruction);
    default:
        makeException<EProgramAbort>(signal, info, 0, "Abnormal program termination.");
        return typeid(EProgramAbort);
    }
}

// The class name of a signal's exception without demangling, which allocates: the classes
// are in the global namespace, so their mangled name is the name's length and the name.
const char* classNameOf(const std::type_info& type) {
    const char* name = type.name();
    while (*name >= '0' && *name <= '9')
        ++name;
    return name;
}

void restoreDefaultAndRaise(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Flushes standard output unless the fault came while it was locked.
void flushStandardOutput() {
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    if (ftrylockfile(stderr) == 0) {
        fflush_unlocked(stderr);
        funlockfile(stderr);
    }
}

// A signal another process sent (kill): no fault of an instruction of this process, and
// nothing to do with a guarded step of the reporter that may be running where it lands.
bool sentByAnotherProcess(const siginfo_t* info) {
    return info->si_code <= 0 && info->si_pid != getpid();
}

// The first such signal is reported once and then ends the process as it would have
// without the reporter; any later one finds the process ending already.
std::atomic<int> externalSignal{0};
siginfo_t externalInfo;

[[noreturn]] void reportExternalSignalAndEnd(int signal, siginfo_t* info, void* context) {
    TThreadState& me = ThisThread();
    ++me.SignalDepth;
    ucontext_t here;
    if (context == nullptr) {
        getcontext(&here);
        context = &here;
    }
    RaiseSignalException(signal, info, context);
    flushStandardOutput();
    restoreDefaultAndRaise(signal);
    _exit(128 + signal); // a signal whose default action does not end the process
}

// A fault of the program in a thread that a report run has lent to it (a timer firing
// while the reporter's dialog is up): the frames above the run's nested event loop can never
// be resumed. The run goes on without this thread and ends; then this fault is reported as
// a fault of its own, and the thread ends as it would.
[[noreturn]] void reportFaultOfLentThread(int signal, siginfo_t* info, void* context) {
    TThreadState& me = ThisThread();
    TReporterState& state = Reporter();
    me.LentToProgram = 0;
    state.WindowsLost.store(true);
    state.LostThread.store(me.Id);
    state.DialogShowing.store(false);
    const timespec step{0, 10'000'000};
    while (ReportRunInProgress())
        nanosleep(&step, nullptr);
    // The run that lent the thread is over: this thread's part in it, if it raised that
    // run's exception, with it.
    DisarmRunTimeLimit();
    me.InReportRun = false;
    me.SignalDepth = 1;
    state.LostThread.store(0);
    RaiseSignalException(signal, info, context);
    EndRaisingThread();
}

// Whether this thread can run a report now: not inside the reporter.
bool freeForReport(TThreadState& me) {
    return me.FaultRecovery == nullptr && !me.InReportRun && !me.InRaiseCheck.load() && me.SignalDepth == 0 &&
           !me.Excluded;
}

void onSignal(int signal, siginfo_t* info, void* context) {
    TThreadState& me = ThisThread();
    if (sentByAnotherProcess(info)) {
        int none = 0;
        if (!externalSignal.compare_exchange_strong(none, signal)) return;
        if (!Reporter().Active.load()) {
            restoreDefaultAndRaise(signal);
            return;
        }
        if (freeForReport(me)) reportExternalSignalAndEnd(signal, info, context);
        // Busy in the reporter: the first thread back out of it reports the signal.
        externalInfo = *info;
        ExternalSignalWaiting.store(true);
        return;
    }
    // A fault inside a guarded step of the reporter goes back to that step.
    if (me.FaultRecovery) siglongjmp(*me.FaultRecovery, signal);
    if (me.LentToProgram > 0 && Reporter().Active.load()) reportFaultOfLentThread(signal, info, context);
    // A fault while this thread already reports one, or after the reporter stopped: the
    // system's own action ends the process.
    if (++me.SignalDepth > 1 || !Reporter().Active.load() || me.Excluded) {
        restoreDefaultAndRaise(signal);
        return;
    }
    RaiseSignalException(signal, info, context);
    EndRaisingThread();
}

} // namespace

std::atomic<bool> ExternalSignalWaiting{false};

void TakeUpExternalSignal() {
    TThreadState& me = ThisThread();
    if (!freeForReport(me)) return;
    bool waiting = true;
    if (!ExternalSignalWaiting.compare_exchange_strong(waiting, false)) return;
    reportExternalSignalAndEnd(externalSignal.load(), &externalInfo, nullptr);
}

void RaiseSignalException(int signal, siginfo_t* info, void* rawContext) {
    const auto* context = static_cast<const ucontext_t*>(rawContext);
    const std::type_info& type = buildException(signal, info, context);
    EExternal* exception = std::launder(reinterpret_cast<EExternal*>(signalException.Storage));
    TRaiseRequest request;
    request.Type = &type;
    request.Object = exception;
    request.Address = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    request.StackPointer = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    request.Hint = TRaiseHint::Unhandled;
    request.Context = context;
    // The fault may have come with the allocator's lock held: a run that stops making
    // progress is ended from outside.
    ArmRunTimeLimit(classNameOf(type), exception->what(), request.Address, request.StackPointer);
    RaiseCheck(request);
    DisarmRunTimeLimit();
}

void (*BeforeProgramHalts)() = nullptr;

void EndRaisingThread() {
    TThreadState& me = ThisThread();
    flushStandardOutput();
    const auto halt = [] {
        if (BeforeProgramHalts) BeforeProgramHalts();
        _exit(1);
    };
    if (me.Id == Reporter().MainThreadId) halt();
    // A framework thread object that never finishes would leave whoever waits for it waiting
    // for ever, and the framework itself ends the program here: so does the reporter.
    TDadeviThreadInfo info;
    if (Reporter().Threads.Find(me.Id, info) && info.FrameworkThread) halt();
    if (me.ThreadExitArmed) siglongjmp(me.ThreadExit, 1);
    // A thread that did not start through the thread hook: end just this thread.
    syscall(SYS_exit, 1);
    __builtin_unreachable();
}

void InstallAlternateStack() {
    void* block = mmap(nullptr, kAlternateStackSize + kGuardSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return;
    mprotect(block, kGuardSize, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(block) + kGuardSize;
    stack.ss_size = kAlternateStackSize;
    if (sigaltstack(&stack, nullptr) != 0) munmap(block, kAlternateStackSize + kGuardSize);
}

void RemoveAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) ||
        current.ss_size != kAlternateStackSize)
        return;
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    if (sigaltstack(&disable, nullptr) == 0)
        munmap(static_cast<char*>(current.ss_sp) - kGuardSize, kAlternateStackSize + kGuardSize);
}

void InstallSignalHooks() {
    for (int signal : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        // No deferral: a fault inside the handler must reach it again to be recovered.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}
