// The tracking layer under load: eight threads allocating, reallocating and releasing at full
// speed for ten seconds, in every form the program's allocation entry points offer.

#include "crash/leaks/live_list.h"
#include "crash/leaks/tracked_allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Same purpose as an optimisation barrier for pointers. It keeps new[] and delete[] pairs from
// being elided, so they reach the allocation entry points.
template <typename T> T* opaque(T* pointer) {
    asm volatile("" : "+r"(pointer) : : "memory");
    return pointer;
}

// fmCount is the number of forms and serves as the modulus when one is chosen at random.
enum TForm { fmMalloc, fmCalloc, fmNew, fmAlignedNew, fmPosixMemalign, fmCount };

struct TBlock {
    unsigned char* Data = nullptr;
    std::size_t Size = 0;
    TForm Form = fmMalloc;
    // Byte written over the whole block, so that any byte later changed by the tracking layer is
    // detected.
    unsigned char Fill = 0;
};

TBlock allocate(std::mt19937& random) {
    TBlock block;
    // Sizes run from 1 to 600 bytes.
    block.Size = 1 + random() % 600;
    block.Form = static_cast<TForm>(random() % fmCount);
    block.Fill = static_cast<unsigned char>(random());
    void* data = nullptr;
    switch (block.Form) {
    case fmMalloc:
        data = std::malloc(block.Size);
        break;
    case fmCalloc:
        data = std::calloc(1, block.Size);
        break;
    case fmNew:
        data = opaque(new unsigned char[block.Size]);
        break;
    case fmAlignedNew:
        data = ::operator new (block.Size, std::align_val_t{64});
        break;
    case fmPosixMemalign:
        // On failure data is set to null, so the block is recorded as empty and is not filled.
        if (posix_memalign(&data, 128, block.Size) != 0) data = nullptr;
        break;
    default:
        break;
    }
    block.Data = static_cast<unsigned char*>(data);
    if (block.Data) std::memset(block.Data, block.Fill, block.Size);
    return block;
}

// Each form goes to its matching release. Blocks from malloc, calloc and posix_memalign, including
// any moved by realloc, all go to free.
void release(const TBlock& block) {
    switch (block.Form) {
    case fmNew:
        delete[] opaque(block.Data);
        break;
    case fmAlignedNew:
        ::operator delete (block.Data, std::align_val_t{64});
        break;
    default:
        std::free(block.Data);
        break;
    }
}

bool intact(const TBlock& block) {
    for (std::size_t i = 0; i < block.Size; ++i)
        if (block.Data[i] != block.Fill) return false;
    return true;
}

TEST(LeakStress, EightThreadsForTenSecondsLoseNoBlockAndLeaveTheListConsistent) {
    constexpr int kThreads = 8;
    // Each worker holds at most 64 blocks at a time.
    constexpr std::size_t kKept = 64;
    struct TWorker {
        std::vector<TBlock> Live;
        std::size_t Operations = 0;
        bool Corrupted = false;
        TBlock Plain; // allocated before tracking, reallocated while it is on
    };
    std::vector<TWorker> workers(kThreads);
    for (TWorker& worker : workers)
        worker.Live.reserve(kKept);
    // The barrier counts the eight workers plus the main thread, so no worker passes it before the
    // main thread has started tracking.
    std::barrier start(kThreads + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TWorker& me = workers[static_cast<std::size_t>(t)];
            // The seed is fixed per thread, so each worker's sequence of operations repeats across
            // runs.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            me.Plain = {static_cast<unsigned char*>(std::malloc(100)), 100, fmMalloc, 0x5A};
            std::memset(me.Plain.Data, me.Plain.Fill, me.Plain.Size);
            start.arrive_and_wait();
            // A block from before tracking keeps its data when it moves into a tracked one.
            me.Plain.Data = static_cast<unsigned char*>(std::realloc(me.Plain.Data, 300));
            // The moved block must be tracked, and its first bytes must still hold what was
            // written before tracking started.
            if (!me.Plain.Data || !LeakBlockOf(me.Plain.Data) || std::memcmp(me.Plain.Data, "ZZZZ", 4) != 0)
                me.Corrupted = true;
            // All 300 bytes are refilled so that the final check can read 50 of them.
            std::memset(me.Plain.Data, me.Plain.Fill, me.Plain.Size = 300);
            while (!stop.load(std::memory_order_relaxed)) {
                // choice 0–3 allocates while fewer than 64 blocks are held; otherwise up to 6
                // releases a random block. 7 reallocates the last block if it is a malloc or
                // calloc one. At 64 blocks, a choice below 4 therefore releases instead.
                const unsigned choice = random() % 8;
                if (me.Live.size() < kKept && choice < 4) {
                    me.Live.push_back(allocate(random));
                } else if (!me.Live.empty() && choice < 7) {
                    const std::size_t index = random() % me.Live.size();
                    if (!intact(me.Live[index])) me.Corrupted = true;
                    release(me.Live[index]);
                    // Moving the last block into the freed slot makes removal constant-time. The
                    // order of Live is not kept.
                    me.Live[index] = me.Live.back();
                    me.Live.pop_back();
                } else if (!me.Live.empty() && me.Live.back().Form <= fmCalloc) {
                    TBlock& block = me.Live.back();
                    const std::size_t size = 1 + random() % 900;
                    auto* moved = static_cast<unsigned char*>(std::realloc(block.Data, size));
                    // A failed realloc leaves the old block valid and still in Live. The continue
                    // also skips counting this operation.
                    if (!moved) continue;
                    // Only min(old, new) bytes carry over. For example, shrinking 500 bytes to 200
                    // checks 200 of them.
                    for (std::size_t i = 0; i < std::min(size, block.Size); ++i)
                        if (moved[i] != block.Fill) me.Corrupted = true;
                    std::memset(moved, block.Fill, size);
                    block.Data = moved;
                    block.Size = size;
                }
                ++me.Operations;
            }
        });
    // Tracking starts while the workers wait at the barrier, after their Plain blocks were
    // allocated untracked.
    StartLeakTracking(1u << lkCatchLeaks);
    start.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    // Tracking stops only after every worker has joined, so no allocation is in progress.
    StopLeakTracking();

    // Exactly the blocks the workers still hold are in the list, linked both ways, intact.
    std::set<void*> held;
    for (const TWorker& worker : workers) {
        EXPECT_FALSE(worker.Corrupted);
        EXPECT_GT(worker.Operations, 1000u);
        held.insert(worker.Plain.Data);
        for (const TBlock& block : worker.Live) {
            held.insert(block.Data);
            EXPECT_TRUE(intact(block));
        }
    }
    TLiveList& list = LiveList();
    // The list's lock is held during the walk so that Head and the Next links are read
    // consistently.
    list.Lock.Lock();
    std::set<void*> listed;
    const TLeakBlock* previous = nullptr;
    for (TLeakBlock* block = list.Head; block; block = block->Next) {
        // Each node's Previous must be the node visited just before it, which checks the backward
        // links.
        EXPECT_EQ(block->Previous, previous);
        EXPECT_EQ(block->State, lsLive);
        EXPECT_EQ(block->Guard, kLeakGuard);
        EXPECT_EQ(block->TrailingGuard(), kLeakGuard);
        EXPECT_TRUE(listed.insert(block->Data()).second) << "listed twice";
        previous = block;
        // Bounds the walk by the held count plus a margin, so a Next chain that loops cannot hang
        // the test.
        if (listed.size() > held.size() + 1000) break;
    }
    // Tail must be the last node reached, so the list agrees from both ends.
    EXPECT_EQ(list.Tail, previous);
    list.Lock.Unlock();
    // Set equality means no held block is missing and no released block is still listed.
    EXPECT_EQ(listed, held);

    // Tracked blocks stay valid with tracking off: a reallocation moves the data out of one.
    for (TWorker& worker : workers) {
        // Reallocating to 50 bytes with tracking off yields an untracked block that holds the
        // first 50 fill bytes.
        auto* moved = static_cast<unsigned char*>(std::realloc(worker.Plain.Data, 50));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(LeakBlockOf(moved), nullptr);
        EXPECT_EQ(malloc_usable_size(moved) >= 50, true);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(moved[i], worker.Plain.Fill);
        std::free(moved);
        for (const TBlock& block : worker.Live)
            release(block);
    }
    // Once every held block is released the list is empty, so releases with tracking off still
    // unlink tracked blocks.
    EXPECT_EQ(LiveList().Head, nullptr);
}

// A child forked while other threads allocate can allocate and release in its turn: it never
// inherits the list's lock taken. Tracking started twice takes the lock once at a fork.
TEST(LeakStress, ChildrenForkedWhileThreadsAllocateCanAllocate) {
    std::atomic<bool> stop{false};
    StartLeakTracking(1u << lkCatchLeaks);
    StopLeakTracking();
    StartLeakTracking(1u << lkCatchLeaks);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed))
                std::free(opaque(std::malloc(64)));
        });
    int stuck = 0;
    // 200 forks while four threads allocate make it likely that some fork happens while another
    // thread holds the list's lock.
    for (int i = 0; i < 200; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(5); // a child that waits for the lock ends by the alarm
            std::free(opaque(std::malloc(32)));
            // _exit skips exit handlers and static destructors in the child, so only the
            // allocate-and-release pair is exercised.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by the alarm, or exiting with a nonzero status, counts as stuck.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++stuck;
    }
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    StopLeakTracking();
    EXPECT_EQ(stuck, 0);
}

} // namespace
