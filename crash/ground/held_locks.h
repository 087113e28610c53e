#pragma once

// Locks of the reporter that a fault inside one of its guarded steps must not leave held:
// the step's recovery jumps over the destructors that would release them, so every such
// lock notes itself in its thread, and the recovery releases what was taken after the step
// began (RunGuarded, crash/threads/thread_state.h).
//   crash/ground/held_locks.h: THeldLocks, TRecoverableLock, TRecoverableSharedLock,
//   NoteHeldLock, ForgetHeldLock.

#include <cstdint>
#include <mutex>

struct THeldLocks {
    struct TItem {
        // The release must not read the frame that took the lock: that frame is gone by
        // then. So it gets the lock's own object (a mutex lives elsewhere) or a value.
        void* Object;
        std::intptr_t Value;
        void (*Release)(void* object, std::intptr_t value);
    };
    static constexpr int kCapacity = 32;
    TItem Items[kCapacity];
    // May exceed the capacity: the locks beyond it are not released by a recovery.
    int Count;

    void ReleaseAbove(int mark) {
        while (Count > mark) {
            --Count;
            if (Count < kCapacity) Items[Count].Release(Items[Count].Object, Items[Count].Value);
        }
    }
};

THeldLocks& HeldLocksOfThisThread();

inline void NoteHeldLock(void* object, std::intptr_t value, void (*release)(void*, std::intptr_t)) {
    THeldLocks& held = HeldLocksOfThisThread();
    if (held.Count < THeldLocks::kCapacity) held.Items[held.Count] = {object, value, release};
    ++held.Count;
}

// Locks are released in the reverse order of taking them.
inline void ForgetHeldLock() {
    THeldLocks& held = HeldLocksOfThisThread();
    if (held.Count > 0) --held.Count;
}

// std::lock_guard that a recovered fault releases too.
template <typename Mutex, bool Shared = false> class TRecoverableLock {
public:
    explicit TRecoverableLock(Mutex& mutex) : Mutex_(mutex) {
        if constexpr (Shared)
            mutex.lock_shared();
        else
            mutex.lock();
        NoteHeldLock(&mutex, 0, &release);
    }
    // Takes the lock only when it is free (exclusive locks only); Owns() tells.
    TRecoverableLock(Mutex& mutex, std::try_to_lock_t) : Mutex_(mutex), Owns_(mutex.try_lock()) {
        if (Owns_) NoteHeldLock(&mutex, 0, &release);
    }
    ~TRecoverableLock() {
        if (!Owns_) return;
        ForgetHeldLock();
        release(&Mutex_, 0);
    }
    bool Owns() const { return Owns_; }
    TRecoverableLock(const TRecoverableLock&) = delete;
    TRecoverableLock& operator=(const TRecoverableLock&) = delete;

private:
    static void release(void* mutex, std::intptr_t) {
        if constexpr (Shared)
            static_cast<Mutex*>(mutex)->unlock_shared();
        else
            static_cast<Mutex*>(mutex)->unlock();
    }
    Mutex& Mutex_;
    bool Owns_ = true;
};

template <typename Mutex> using TRecoverableSharedLock = TRecoverableLock<Mutex, true>;
