/*
 * Keeps tracked blocks in a doubly linked list threaded through the blocks themselves, so linking
 * never allocates. Append and Unlink wrap the Locked forms in the lock; the analysis calls the
 * Locked forms under a lock it already holds.
 */
#include "crash/leaks/live_list.h"

#include <sched.h>
#include <time.h>

void TLeakListLock::Lock() {
    for (;;) {
        if (tryLock()) return;
        sched_yield();
        if (tryLock()) return;
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

void TLiveList::AppendLocked(TLeakBlock* block) {
    block->Next = nullptr;
    block->Previous = Tail;
    if (Tail)
        Tail->Next = block;
    else
        Head = block;
    Tail = block;
}

// A null neighbour marks the block as head or tail, so Head or Tail moves in its place.
void TLiveList::UnlinkLocked(TLeakBlock* block) {
    if (block->Previous)
        block->Previous->Next = block->Next;
    else
        Head = block->Next;
    if (block->Next)
        block->Next->Previous = block->Previous;
    else
        Tail = block->Previous;
    block->Previous = block->Next = nullptr;
}

void TLiveList::Append(TLeakBlock* block) {
    Lock.Lock();
    AppendLocked(block);
    Lock.Unlock();
}

void TLiveList::Unlink(TLeakBlock* block) {
    Lock.Lock();
    UnlinkLocked(block);
    Lock.Unlock();
}

// Constant-initialised: usable by the first allocation of the process, never destroyed.
namespace {
constinit TLiveList theList;
}

TLiveList& LiveList() {
    return theList;
}
