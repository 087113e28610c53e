#pragma once

// A property a fuzz target checks: a broken one is a finding, so it says which and stops like
// a crash.

#include <cstdio>
#include <cstdlib>

inline void RequireProperty(bool condition, const char* property) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", property);
    std::abort();
}
