// A throw caught two frames up, with the reporter's raise hook installed, against the same
// throw in the same program built without the hook (run as a child in the same run).
// Prints nanoseconds per caught throw for both and their ratio.
//   dadevi-raise-bench [ITERATIONS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

volatile int sink = 0;

[[gnu::noinline]] void thrower(int value) {
    if (value >= 0) throw std::runtime_error("benchmark");
}

[[gnu::noinline]] void catcher(int value) {
    try {
        thrower(value);
    } catch (const std::exception&) {
        sink = sink + 1;
    }
}

// The best of five rounds, in nanoseconds per throw.
double measure(int iterations) {
    for (int i = 0; i < 1000; ++i)
        catcher(i);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i)
            catcher(i);
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / iterations);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const bool childRun = argc > 1 && std::string(argv[1]) == "--measure";
    const int iterations = argc > (childRun ? 2 : 1) ? std::atoi(argv[childRun ? 2 : 1]) : 100000;
#ifdef DADEVI_BASELINE
    std::printf("%.1f\n", measure(iterations));
    return 0;
#else
    (void)childRun;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    std::string baselineProgram(self, static_cast<std::size_t>(length));
    baselineProgram =
        baselineProgram.substr(0, baselineProgram.rfind('/') + 1) + "dadevi-raise-bench-baseline";
    const std::string command = baselineProgram + " --measure " + std::to_string(iterations);
    // Interleaved, best of three each, so that a busy moment of the machine hits both alike.
    double baseline = 1e30, hooked = 1e30;
    for (int turn = 0; turn < 3; ++turn) {
        FILE* child = popen(command.c_str(), "r");
        double measured = 0;
        if (!child || std::fscanf(child, "%lf", &measured) != 1 || pclose(child) != 0 || measured <= 0) {
            std::fprintf(stderr, "cannot run %s\n", baselineProgram.c_str());
            return 1;
        }
        baseline = std::min(baseline, measured);
        hooked = std::min(hooked, measure(iterations));
    }
    std::printf("caught throw without the raise hook: %8.1f ns\n", baseline);
    std::printf("caught throw with the raise hook:    %8.1f ns\n", hooked);
    std::printf("ratio (target at most 2):            %8.2f\n", hooked / baseline);
    return 0;
#endif
}
