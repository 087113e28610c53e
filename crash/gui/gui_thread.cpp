#include "crash/gui/gui_thread.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/threads/thread_state.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr auto kTakeUpLimit = std::chrono::seconds(2);
constexpr auto kPollStep = std::chrono::milliseconds(10);

enum TCallState : int { kWaiting, kRunning, kDone, kAbandoned };

} // namespace

bool HasWidgetApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TGuiThreadCalls::TGuiThreadCalls(TRunInRaisingThread runInRaisingThread)
    : RunInRaisingThread_(std::move(runInRaisingThread)) {}

bool TGuiThreadCalls::Run(const std::function<void()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    const std::atomic<bool>& lost = Reporter().WindowsLost;
    if (!application || GaveUp_ || lost.load()) return false;
    QThread* const interfaceThread = application->thread();
    if (QThread::currentThread() == interfaceThread) {
        work();
        return true;
    }
    bool ran = false;
    if (RunInRaisingThread_)
        RunInRaisingThread_([&] {
            if (QThread::currentThread() != interfaceThread) return;
            // A failure there stays there: the raising thread must go back to waiting.
            RunGuarded(work);
            ran = true;
        });
    if (ran) return true;
    if (lost.load()) return false;

    // Another thread raised the exception: the interface thread takes the work from its
    // event queue, unless it does not get to it in time; then the work is dropped.
    auto state = std::make_shared<std::atomic<int>>(kWaiting);
    QMetaObject::invokeMethod(
        application,
        [state, &work] {
            int waiting = kWaiting;
            if (!state->compare_exchange_strong(waiting, kRunning)) return;
            RunGuarded(work);
            state->store(kDone);
        },
        Qt::QueuedConnection);
    const auto deadline = std::chrono::steady_clock::now() + kTakeUpLimit;
    while (state->load() == kWaiting && std::chrono::steady_clock::now() < deadline && !lost.load())
        std::this_thread::sleep_for(kPollStep);
    int waiting = kWaiting;
    if (state->compare_exchange_strong(waiting, kAbandoned)) {
        GaveUp_ = true;
        return false;
    }
    // The interface thread may fault in the program's code while it does the work (a
    // dialog's event loop runs the program's events): it never comes back then.
    while (state->load() != kDone && !lost.load())
        std::this_thread::sleep_for(kPollStep);
    return state->load() == kDone;
}

void TGuiThreadCalls::Post(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || Reporter().WindowsLost.load()) return;
    QMetaObject::invokeMethod(
        application, [work = std::move(work)] { RunGuarded(work); }, Qt::QueuedConnection);
}
