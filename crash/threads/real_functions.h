#pragma once

// The system's own functions behind the ones the executable interposes.
//   crash/threads/real_functions.h: RealPthreadCreate.

#include <pthread.h>

using TPthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// pthread_create of the C library, bypassing the thread hook (the reporter's own threads).
TPthreadCreate RealPthreadCreate();
