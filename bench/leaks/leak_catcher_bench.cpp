// new + delete of small objects: with the leak catcher tracking them, with it off (the plain
// allocator, in the same program), and under AddressSanitizer's allocator (the same loop
// built with it, run as a child in the same run). Prints nanoseconds per pair and the ratios.
//   dadevi-leak-bench [ITERATIONS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#ifndef DADEVI_ASAN_CHILD
#include "crash/leaks/tracked_allocator.h"
#endif

namespace {

struct TPayload {
    virtual ~TPayload() = default;
    char Bytes[40];
};

template <typename T> T* opaque(T* pointer) {
    asm volatile("" : "+r"(pointer) : : "memory");
    return pointer;
}

// Eight objects alive at a time, so that the allocator does more than hand one block back
// and forth. Best of five rounds, nanoseconds per new + delete.
double measure(int iterations) {
    TPayload* live[8] = {};
    double best = 1e30;
    for (int round = 0; round < 6; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i) {
            TPayload*& slot = live[i & 7];
            delete opaque(slot);
            slot = opaque(new TPayload);
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        if (round > 0) best = std::min(best, spent.count() / iterations); // the first warms up
    }
    for (TPayload* object : live)
        delete opaque(object);
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 1000000;
#ifdef DADEVI_ASAN_CHILD
    std::printf("%.1f\n", measure(iterations));
    return 0;
#else
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    std::string asanProgram(self, static_cast<std::size_t>(length));
    asanProgram = asanProgram.substr(0, asanProgram.rfind('/') + 1) + "dadevi-leak-bench-asan";
    const std::string command = asanProgram + " " + std::to_string(iterations);
    // Interleaved, best of three each, so that a busy moment of the machine hits all alike.
    double plain = 1e30, tracked = 1e30, asan = 1e30;
    for (int turn = 0; turn < 3; ++turn) {
        FILE* child = popen(command.c_str(), "r");
        double measured = 0;
        if (!child || std::fscanf(child, "%lf", &measured) != 1 || pclose(child) != 0 || measured <= 0) {
            std::fprintf(stderr, "cannot run %s\n", asanProgram.c_str());
            return 1;
        }
        asan = std::min(asan, measured);
        plain = std::min(plain, measure(iterations));
        StartLeakTracking(1u << lkCatchLeaks);
        tracked = std::min(tracked, measure(iterations));
        StopLeakTracking();
    }
    std::printf("new + delete, plain allocator:          %8.1f ns\n", plain);
    std::printf("new + delete, tracked by the catcher:   %8.1f ns\n", tracked);
    std::printf("new + delete, AddressSanitizer:         %8.1f ns\n", asan);
    std::printf("tracked / plain:                        %8.2f\n", tracked / plain);
    std::printf("tracked / AddressSanitizer (target < 1): %7.2f\n", tracked / asan);
    return 0;
#endif
}
