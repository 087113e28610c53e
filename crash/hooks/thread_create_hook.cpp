// The thread-creation hook: pthread_create defined in the executable, so that every thread
// of the process starts through the reporter's thread registry.

#include "crash/signals/thread_hook.h"

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*startRoutine)(void*), void* argument) {
    return CreateHookedThread(RealPthreadCreate(), thread, attributes, startRoutine, argument);
}
