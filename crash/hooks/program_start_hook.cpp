// The reporter starts before the program's own code, from the first static initialiser of
// the executable.

#include "crash/entry/startup.h"

namespace {
__attribute__((constructor(101))) void startReporterFirst() {
    StartReporter();
}
} // namespace
