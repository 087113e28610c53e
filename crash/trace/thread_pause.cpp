#include "crash/trace/thread_pause.h"

#include "crash/ground/held_locks.h"
#include "crash/trace/pause_answer_budget.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A slot per held thread. The holder claims a free slot and sends the signal with the
// slot's number and sequence; the handler saves the registers into the slot and sleeps on
// its state until the holder releases it.
enum TSlotState : int {
    kFree,
    kRequested, // signal sent, handler not yet run
    kSaving,    // handler claimed the request
    kHeld,      // registers saved, sleeping
    kReleased,  // holder is done; the handler wakes and frees the slot
};

struct TSlot {
    std::atomic<int> State{kFree};
    std::atomic<pid_t> Target{0};
    std::atomic<int> Sequence{0};
    ucontext_t Context;
};

static_assert(sizeof(std::atomic<int>) == sizeof(int), "futex words are plain ints");

TSlot gSlots[TPausedThreads::kCapacity];
std::mutex gClaimLock; // taken by holders only, never by a held thread
std::once_flag gInstalled;
bool gInstalledOk = false;

int* futexWord(TSlot& slot) {
    return reinterpret_cast<int*>(&slot.State);
}

void futexWake(TSlot& slot) {
    syscall(SYS_futex, futexWord(slot), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void futexWait(TSlot& slot, int value, const timespec* timeout) {
    syscall(SYS_futex, futexWord(slot), FUTEX_WAIT_PRIVATE, value, timeout, nullptr, 0);
}

// si_value carries the slot in its low byte and the sequence above it.
int requestValue(int slot, int sequence) {
    return (sequence << 8) | slot;
}

// Waits while the slot's state is 'from', at most limitMs; answers the state then.
int waitWhile(TSlot& slot, int from, long limitMs) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int state;
    while ((state = slot.State.load()) == from) {
        const long left = limitMs - DadeviMillisecondsSince(start);
        if (left <= 0) break;
        const timespec step{0, (left < 10 ? left : 10) * 1000000L};
        futexWait(slot, from, &step);
    }
    return state;
}

void holdHandler(int, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const int value = info->si_value.sival_int;
    const int index = value & 0xFF;
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    if (info->si_code == SI_QUEUE && index < static_cast<int>(TPausedThreads::kCapacity)) {
        TSlot& slot = gSlots[index];
        int expected = kRequested;
        if (slot.Target.load() == self && requestValue(index, slot.Sequence.load()) == value &&
            slot.State.compare_exchange_strong(expected, kSaving)) {
            std::memcpy(&slot.Context, context, sizeof(ucontext_t));
            // Points into this handler's frame, which the holder must not follow.
            slot.Context.uc_mcontext.fpregs = nullptr;
            // A holder that gave up waiting has released the slot already: no sleep then.
            int saving = kSaving;
            if (slot.State.compare_exchange_strong(saving, kHeld)) {
                futexWake(slot);
                int held = kHeld;
                if (waitWhile(slot, kHeld, kDadeviLongestHoldMs) == kHeld)
                    slot.State.compare_exchange_strong(held, kReleased);
            }
            slot.Target.store(0);
            slot.State.store(kFree);
            futexWake(slot);
        }
    }
    errno = savedErrno;
}

bool installHoldSignal() {
    std::call_once(gInstalled, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = holdHandler;
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        sigfillset(&action.sa_mask);
        gInstalledOk = sigaction(DadeviHoldSignal(), &action, nullptr) == 0;
    });
    return gInstalledOk;
}

int claimSlot(pid_t threadId) {
    const TRecoverableLock lock(gClaimLock);
    for (int index = 0; index < static_cast<int>(TPausedThreads::kCapacity); ++index) {
        TSlot& slot = gSlots[index];
        if (slot.State.load() != kFree || slot.Target.load() != 0) continue;
        slot.Target.store(threadId);
        slot.Sequence.store((slot.Sequence.load() + 1) & 0x7FFFFF);
        slot.State.store(kRequested);
        return index;
    }
    return -1;
}

bool sendHold(pid_t threadId, int index) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = DadeviHoldSignal();
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_int = requestValue(index, gSlots[index].Sequence.load());
    return syscall(SYS_rt_tgsigqueueinfo, getpid(), threadId, info.si_signo, &info) == 0;
}

void abandon(TSlot& slot) {
    slot.Target.store(0);
    slot.State.store(kFree);
}

} // namespace

int DadeviHoldSignal() {
    return SIGRTMIN + 6;
}

TPausedThreads::~TPausedThreads() {
    ResumeAll();
}

bool TPausedThreads::Pause(pid_t threadId) {
    if (threadId == gettid() || Count_ == kCapacity || Context(threadId)) return false;
    const int index = claimSlot(threadId);
    if (index < 0) return false;
    TSlot& slot = gSlots[index];
    const long limitMs = PauseAnswerLimitMs(threadId);
    // No signal is sent for this claim: a late one of an earlier claim finds the sequence
    // changed and passes.
    switch (Tracer_.Stop(threadId, limitMs, slot.Context)) {
    case TThreadTracer::kStopped:
        slot.State.store(kHeld);
        ByTracer_[Count_] = true;
        Slots_[Count_++] = index;
        return true;
    case TThreadTracer::kNoAnswer:
        abandon(slot);
        NotePauseUnanswered(threadId, limitMs);
        return false;
    case TThreadTracer::kGone:
        abandon(slot);
        return false;
    case TThreadTracer::kRefused:
        break;
    }
    if (!installHoldSignal() || !sendHold(threadId, index)) {
        abandon(slot);
        return false;
    }
    if (waitWhile(slot, kRequested, limitMs) == kRequested) {
        int expected = kRequested;
        // The thread blocks the signal or is stuck in the kernel; a late signal finds the
        // sequence changed or the slot taken by someone else and passes.
        if (slot.State.compare_exchange_strong(expected, kFree)) {
            slot.Target.store(0);
            NotePauseUnanswered(threadId, limitMs);
            return false;
        }
    }
    // Once claimed, the handler only copies the context before it sleeps; the slot is kept
    // either way, so that ResumeAll releases it.
    const bool held = waitWhile(slot, kSaving, 10000) == kHeld;
    ByTracer_[Count_] = false;
    Slots_[Count_++] = index;
    return held;
}

const ucontext_t* TPausedThreads::Context(pid_t threadId) const {
    for (std::size_t i = 0; i < Count_; ++i) {
        const TSlot& slot = gSlots[Slots_[i]];
        if (slot.Target.load() == threadId && slot.State.load() == kHeld) return &slot.Context;
    }
    return nullptr;
}

void TPausedThreads::ResumeAll() {
    for (std::size_t i = 0; i < Count_; ++i) {
        TSlot& slot = gSlots[Slots_[i]];
        if (ByTracer_[i]) {
            Tracer_.Resume(slot.Target.load());
            continue;
        }
        // A thread that let itself go after the longest hold has left its slot already.
        for (int state = slot.State.load(); state == kHeld || state == kSaving; state = slot.State.load())
            if (slot.State.compare_exchange_strong(state, kReleased)) break;
        futexWake(slot);
    }
    // The slots are reusable once their handlers have left them (the helper stays for the
    // next pause of this holder).
    for (std::size_t i = 0; i < Count_; ++i) {
        if (ByTracer_[i])
            abandon(gSlots[Slots_[i]]);
        else
            waitWhile(gSlots[Slots_[i]], kReleased, 10000);
    }
    Count_ = 0;
}
