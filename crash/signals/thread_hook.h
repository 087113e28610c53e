#pragma once

// Thread creation through the reporter: every thread enters the thread registry before it
// starts, gets its alternate signal stack, and leaves the registry when it ends.
//   crash/signals/thread_hook.h: CreateHookedThread.

#include "crash/threads/real_functions.h"

#include <pthread.h>

int CreateHookedThread(TPthreadCreate realCreate, pthread_t* thread, const pthread_attr_t* attributes,
                       void* (*startRoutine)(void*), void* argument);
