#include "crash/threads/thread_state.h"

#include <pthread.h>
#include <unistd.h>

namespace {
// Initial-exec TLS and plain data keep access free of allocation and lazy construction.
thread_local TThreadState state __attribute__((tls_model("initial-exec")));
}

TThreadState& ThisThread() {
    // An Id of 0 means not yet fetched, so gettid runs once per thread.
    if (state.Id == 0) state.Id = gettid();
    return state;
}

THeldLocks& HeldLocksOfThisThread() {
    // Skips ThisThread, so the Id is not filled in here.
    return state.HeldLocks;
}

void CurrentStackBounds(std::uintptr_t& low, std::uintptr_t& high) {
    TThreadState& me = ThisThread();
    // A StackHigh of 0 means the bounds are not yet found. If pthread_getattr_np fails, base and
    // size stay 0, both bounds stay 0, and the lookup is tried again on the next call.
    if (me.StackHigh == 0) {
        pthread_attr_t attributes;
        void* base = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstack(&attributes, &base, &size);
            pthread_attr_destroy(&attributes);
        }
        me.StackLow = reinterpret_cast<std::uintptr_t>(base);
        me.StackHigh = me.StackLow + size;
    }
    low = me.StackLow;
    high = me.StackHigh;
}
