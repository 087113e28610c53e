// A guarded step of the reporter that faults while it holds locks: the recovery jumps over
// the destructors that would release them, and releases them all the same.

#include "crash/ground/held_locks.h"
#include "crash/log/log_lock.h"
#include "crash/threads/thread_state.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

// What the reporter's fault handler does inside a guarded step.
void backToTheGuardedStep(int signal) {
    siglongjmp(*ThisThread().FaultRecovery, signal);
}

class HeldLocks : public testing::Test {
protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = backToTheGuardedStep;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        sigaction(SIGSEGV, &action, &previous_);
    }
    void TearDown() override { sigaction(SIGSEGV, &previous_, nullptr); }

    struct sigaction previous_ {};
};

TEST_F(HeldLocks, AFaultInsideAGuardedStepLeavesNoLockOfTheStepHeld) {
    TTemporaryFolder folder;
    const std::string log = folder.Path() + "/program.dlf";
    std::mutex plain, outside;
    std::shared_mutex shared;
    std::recursive_mutex recursive;
    {
        const TRecoverableLock before(outside);
        const bool done = RunGuarded([&] {
            const TRecoverableLock first(plain);
            const TRecoverableSharedLock second(shared);
            const TRecoverableLock third(recursive);
            const TRecoverableLock again(recursive);
            TLogLock logLock;
            std::string error;
            ASSERT_TRUE(logLock.Lock(log, error)) << error;
            raise(SIGSEGV);
        });
        EXPECT_FALSE(done);
        // Taken from another thread, so that a lock this thread still held would show.
        std::thread([&] {
            EXPECT_TRUE(plain.try_lock());
            plain.unlock();
            EXPECT_TRUE(shared.try_lock());
            shared.unlock();
            EXPECT_TRUE(recursive.try_lock()) << "taken twice, released twice";
            recursive.unlock();
            EXPECT_FALSE(outside.try_lock()) << "taken before the step: still held";
            TLogLock logLock;
            std::string error;
            EXPECT_TRUE(logLock.Lock(log, error)) << error;
        }).join();
        EXPECT_EQ(HeldLocksOfThisThread().Count, 1);
    }
    EXPECT_EQ(HeldLocksOfThisThread().Count, 0);
}

TEST_F(HeldLocks, LocksTakenAndLeftInOrderAreForgotten) {
    std::mutex first, second;
    EXPECT_TRUE(RunGuarded([&] {
        const TRecoverableLock a(first);
        const TRecoverableLock b(second, std::try_to_lock);
        EXPECT_TRUE(b.Owns());
        EXPECT_EQ(HeldLocksOfThisThread().Count, 2);
    }));
    EXPECT_EQ(HeldLocksOfThisThread().Count, 0);
}

} // namespace
