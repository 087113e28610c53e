#include "crash/watch/freeze_watch.h"

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/dispatch/run_in_progress.h"
#include "crash/report/text_table.h"
#include "crash/threads/real_functions.h"
#include "crash/threads/thread_state.h"
#include "crash/trace/thread_pause.h"
#include "crash/trace/trace.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kStep = std::chrono::milliseconds(50);
constexpr long kStepMs = 50;
constexpr int kStepsAfterReply = 5;

// The watchdog asks the main thread's event loop a question (a probe event); the answer
// says that the loop runs and whether the program shows a window.
struct TFreezeWatchState {
    std::atomic<bool> Stopping{false};
    std::atomic<pid_t> ThreadId{0};
    std::atomic<int> Posted{0};   // sequence of the last probe posted
    std::atomic<int> Answered{0}; // sequence of the last probe answered
    std::atomic<bool> WindowVisible{false};
    std::atomic<bool> EventLoopEnded{false};
    pthread_t Thread{};
    bool Running = false;
    int ProbeEventType = 0;
};

TFreezeWatchState gWatch;

// Lives in the main thread; answers the watchdog's probes there.
class TFreezeProbe : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() != gWatch.ProbeEventType) return QObject::event(event);
        bool visible = false;
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (const QWidget* window : QApplication::topLevelWidgets())
                visible = visible || window->isVisible();
            // After the event loop ends the main thread may work on without answering:
            // that is no freeze.
            if (WatchedApplication_ != application) {
                WatchedApplication_ = application;
                connect(application, &QCoreApplication::aboutToQuit, this,
                        [] { gWatch.EventLoopEnded.store(true); });
            }
        }
        gWatch.WindowVisible.store(visible);
        gWatch.EventLoopEnded.store(false);
        gWatch.Answered.store(static_cast<const TProbeEvent*>(event)->Sequence);
        return true;
    }

public:
    struct TProbeEvent : QEvent {
        TProbeEvent(int sequence)
            : QEvent(static_cast<QEvent::Type>(gWatch.ProbeEventType)), Sequence(sequence) {}
        int Sequence;
    };

private:
    QPointer<QCoreApplication> WatchedApplication_;
};

TFreezeProbe* gProbe = nullptr;

bool sleepStep() {
    std::this_thread::sleep_for(kStep);
    return !gWatch.Stopping.load();
}

// Paused while a dialog is up or a report is being made.
bool paused() {
    return Reporter().DialogShowing.load() || ReportRunInProgress();
}

// Stops the main thread, reads its registers and call stack, lets it run on, and reports
// the freeze as an exception raised by the main thread.
void reportFrozenMainThread() {
    TReporterState& state = Reporter();
    TDadeviThreadInfo main;
    if (!state.Threads.Find(state.MainThreadId, main)) return;
    auto trace = std::make_unique<TDadeviRawTrace>(); // allocated before the main thread stops
    ucontext_t context;
    {
        TPausedThreads held;
        if (!held.Pause(main.ThreadId)) return;
        context = *held.Context(main.ThreadId);
        CaptureRawTraceFromContext(*trace, context, true, main.StackBase, main.ThreadId);
    }
    EFrozenApplication frozen(std::string(DadeviText(state.MainOptions.Texts, txFrozenApplication)));
    TDispatchRequest request;
    request.Type = &typeid(EFrozenApplication);
    request.Object = &frozen;
    request.Address = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
    request.StackPointer = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
    request.Context = &context;
    request.Trace = trace.get();
    request.ThreadId = main.ThreadId;
    request.Handled = false;
    request.OutputMode = omWindowed;
    DispatchException(request);
}

void* watchMain(void*) {
    TThreadState& me = ThisThread();
    me.Excluded = true;
    // A signal sent to the process is for a thread of the program to report, not this one.
    sigset_t sent;
    sigemptyset(&sent);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaddset(&sent, signal);
    pthread_sigmask(SIG_BLOCK, &sent, nullptr);
    gWatch.ThreadId.store(me.Id);
    const long timeoutMs = std::max(1, Reporter().MainOptions.FreezeTimeoutSeconds) * 1000L;
    long idleMs = 0;
    bool windowSeen = false; // counting starts once the program shows a window
    bool reported = false;   // one report per freeze
    while (!gWatch.Stopping.load()) {
        if (paused()) {
            idleMs = 0;
            sleepStep();
            continue;
        }
        // One probe at a time: a new one only when the last was answered.
        if (gWatch.Answered.load() == gWatch.Posted.load()) {
            const int sequence = gWatch.Posted.load() + 1;
            gWatch.Posted.store(sequence);
            QCoreApplication::postEvent(gProbe, new TFreezeProbe::TProbeEvent(sequence));
        }
        if (!sleepStep()) break;
        if (gWatch.Answered.load() == gWatch.Posted.load()) {
            idleMs = 0;
            reported = false;
            windowSeen = gWatch.WindowVisible.load();
            for (int step = 0; step < kStepsAfterReply && sleepStep(); ++step) {
            }
            continue;
        }
        if (!windowSeen || gWatch.EventLoopEnded.load()) continue;
        idleMs += kStepMs;
        if (idleMs >= timeoutMs && !reported) {
            RunGuarded([] { reportFrozenMainThread(); });
            reported = true;
        }
    }
    return nullptr;
}

} // namespace

void StartFreezeThread() {
    if (gWatch.Running) return;
    gWatch.ProbeEventType = QEvent::registerEventType();
    gProbe = new TFreezeProbe; // in the main thread, for the life of the process
    gWatch.Stopping.store(false);
    gWatch.Running = RealPthreadCreate()(&gWatch.Thread, nullptr, watchMain, nullptr) == 0;
}

void StopFreezeThread() {
    if (!gWatch.Running) return;
    gWatch.Stopping.store(true);
    pthread_join(gWatch.Thread, nullptr);
    gWatch.Running = false;
    gWatch.ThreadId.store(0);
}

pid_t FreezeThreadId() {
    return gWatch.ThreadId.load();
}
