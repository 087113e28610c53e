// The reporter starts before the program's own code, from the first static initialiser of
// the executable, and learns when main begins and ends: the linker routes the start-up
// code's call of main through __wrap_main.

#include "crash/capture/startup.h"

#include <cstdlib>

extern "C" int __real_main(int argc, char** argv, char** environment);

namespace {
__attribute__((constructor(101))) void startReporterFirst() {
    StartReporter();
}
void finalisationBegins() {
    UnitFinalisationBegins();
}
} // namespace

extern "C" int __wrap_main(int argc, char** argv, char** environment) {
    UnitsInitialised();
    // Registered last before main: runs before the static destructors registered earlier.
    std::atexit(finalisationBegins);
    const int result = __real_main(argc, argv, environment);
    UnitFinalisationBegins();
    return result;
}
