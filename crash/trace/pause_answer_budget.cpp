#include "crash/trace/pause_answer_budget.h"

#include <atomic>
#include <cstddef>

namespace {

// A whole second for the first thread that does not answer in a run; what a paused thread
// needs to answer is well below the short wait, even on a loaded machine.
constexpr long kRunBudgetMs = 1000;
constexpr long kShortWaitMs = 20;

std::atomic<long> budgetMs{kRunBudgetMs};

// Threads that let a request go unanswered: they block the signal, most likely for good.
constexpr std::size_t kRemembered = 64;
std::atomic<pid_t> unanswering[kRemembered];
std::atomic<std::size_t> nextSlot{0};

bool remembered(pid_t threadId) {
    for (const std::atomic<pid_t>& entry : unanswering)
        if (entry.load() == threadId) return true;
    return false;
}

} // namespace

void StartPauseAnswerBudget() {
    budgetMs.store(kRunBudgetMs);
}

long PauseAnswerLimitMs(pid_t threadId) {
    const long left = budgetMs.load();
    if (remembered(threadId) || left < kShortWaitMs) return kShortWaitMs;
    return left;
}

void NotePauseUnanswered(pid_t threadId, long waitedMs) {
    budgetMs.fetch_sub(waitedMs);
    if (!remembered(threadId)) unanswering[nextSlot.fetch_add(1) % kRemembered].store(threadId);
}
