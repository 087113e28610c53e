/*
 * Finds once the next pthread_create after this executable, else uses the linked one.
 */
#include "crash/threads/real_functions.h"

#include <dlfcn.h>

TPthreadCreate RealPthreadCreate() {
    static const TPthreadCreate real = [] {
        auto found = reinterpret_cast<TPthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
        return found ? found : &pthread_create;
    }();
    return real;
}
