#pragma once

// The registry of the process's live threads.
//   crash/threads/threads_list.h: TDadeviThreadInfo, TDadeviThreadsList.
// Look-ups and snapshots take the shared side of the lock, changes the exclusive side.

#include <cstdint>
#include <pthread.h>
#include <shared_mutex>
#include <sys/types.h>
#include <vector>

class QThread;

struct TDadeviThreadInfo {
    std::uint64_t Key = 0; // identifies the entry from creation on, before the id is known
    pid_t ThreadId = 0;
    pthread_t Handle{};
    QThread* FrameworkThread = nullptr; // the framework's thread object; none for plain threads
    bool MainThread = false;
    int Priority = 0;             // last known nice value
    std::uintptr_t StackBase = 0; // one past the highest address of the stack
    void* (*StartRoutine)(void*) = nullptr;
    void* Argument = nullptr;
    bool Started = false;

    bool IsFrameworkThread() const { return MainThread || FrameworkThread != nullptr; }
};

class TDadeviThreadsList {
public:
    // Enters a thread about to be created; returns its key.
    std::uint64_t AddCreating(void* (*startRoutine)(void*), void* argument, QThread* frameworkThread);
    // The created thread (or, for the main thread, start-up) fills in what only it knows.
    void MarkStarted(std::uint64_t key, pid_t threadId, pthread_t handle, std::uintptr_t stackBase,
                     int priority);
    // Enters a thread that is already running (the main thread at start-up).
    std::uint64_t AddRunning(const TDadeviThreadInfo& info);
    void Remove(std::uint64_t key);
    void RemoveThread(pid_t threadId);
    bool Find(pid_t threadId, TDadeviThreadInfo& info) const;
    std::vector<TDadeviThreadInfo> Snapshot() const;
    // The snapshot plus the threads of /proc/self/task that never passed the creation hook,
    // entered as plain threads with what is known of them.
    std::vector<TDadeviThreadInfo> SnapshotWithUnknownThreads() const;
    void Clear();

private:
    mutable std::shared_mutex Lock_;
    std::vector<TDadeviThreadInfo> Items_;
    std::uint64_t NextKey_ = 1;
};
