/*
 * Keeps a process-wide list of thread entries, each identified by a key from a counter. A thread
 * enters either through AddCreating, before it exists, and is completed later by MarkStarted with
 * the same key, or through AddRunning, already marked started. Remove, RemoveThread and Clear
 * delete entries. Find and the snapshot methods hand out copies, so callers never hold references
 * into the vector.
 */
#include "crash/threads/threads_list.h"

#include "crash/ground/held_locks.h"
#include "crash/ground/untracked_allocations.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <string>

std::uint64_t TDadeviThreadsList::AddCreating(void* (*startRoutine)(void*), void* argument,
                                              QThread* frameworkThread) {
    const TRecoverableLock lock(Lock_);
    TDadeviThreadInfo info;
    // Keys start at 1, so the default Key of 0 never names a listed entry.
    info.Key = NextKey_++;
    info.StartRoutine = startRoutine;
    info.Argument = argument;
    info.FrameworkThread = frameworkThread;
    // Kept alive until return, so the vector's growth in push_back happens within its scope.
    const TUntrackedAllocations lasting; // the registry lives as long as the process
    Items_.push_back(info);
    return info.Key;
}

void TDadeviThreadsList::MarkStarted(std::uint64_t key, pid_t threadId, pthread_t handle,
                                     std::uintptr_t stackBase, int priority) {
    const TRecoverableLock lock(Lock_);
    // An unknown key changes nothing.
    for (TDadeviThreadInfo& info : Items_) {
        if (info.Key != key) continue;
        info.ThreadId = threadId;
        info.Handle = handle;
        info.StackBase = stackBase;
        info.Priority = priority;
        info.Started = true;
    }
}

std::uint64_t TDadeviThreadsList::AddRunning(const TDadeviThreadInfo& info) {
    const TRecoverableLock lock(Lock_);
    TDadeviThreadInfo entered = info;
    entered.Key = NextKey_++;
    entered.Started = true;
    const TUntrackedAllocations lasting;
    Items_.push_back(entered);
    return entered.Key;
}

void TDadeviThreadsList::Remove(std::uint64_t key) {
    const TRecoverableLock lock(Lock_);
    std::erase_if(Items_, [key](const TDadeviThreadInfo& info) { return info.Key == key; });
}

void TDadeviThreadsList::RemoveThread(pid_t threadId) {
    const TRecoverableLock lock(Lock_);
    // Erases every entry with that id, so an entry still awaiting MarkStarted, whose ThreadId is
    // 0, would go with a call for 0.
    std::erase_if(Items_, [threadId](const TDadeviThreadInfo& info) { return info.ThreadId == threadId; });
}

bool TDadeviThreadsList::Find(pid_t threadId, TDadeviThreadInfo& info) const {
    const TRecoverableSharedLock lock(Lock_);
    for (const TDadeviThreadInfo& candidate : Items_) {
        if (candidate.ThreadId != threadId) continue;
        // On a miss, info is left as the caller passed it.
        info = candidate;
        return true;
    }
    return false;
}

std::vector<TDadeviThreadInfo> TDadeviThreadsList::Snapshot() const {
    const TRecoverableSharedLock lock(Lock_);
    return Items_;
}

std::vector<TDadeviThreadInfo> TDadeviThreadsList::SnapshotWithUnknownThreads() const {
    // The lock is released before /proc is read, so a thread may start or end between the two.
    std::vector<TDadeviThreadInfo> threads = Snapshot();
    DIR* tasks = opendir("/proc/self/task");
    // With no readable task directory, only the registered threads come back.
    if (!tasks) return threads;
    while (dirent* entry = readdir(tasks)) {
        const pid_t id = static_cast<pid_t>(std::atoi(entry->d_name));
        // Entries "." and ".." parse to 0 and are skipped here.
        if (id <= 0) continue;
        const bool known = std::any_of(threads.begin(), threads.end(),
                                       [id](const TDadeviThreadInfo& t) { return t.ThreadId == id; });
        if (known) continue;
        TDadeviThreadInfo unknown;
        unknown.ThreadId = id;
        unknown.Started = true;
        threads.push_back(unknown);
    }
    closedir(tasks);
    return threads;
}

void TDadeviThreadsList::Clear() {
    const TRecoverableLock lock(Lock_);
    Items_.clear();
}
