#pragma once

// What the data benchmarks share: the runs asked for, the time of one, the best one.
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

// Runs from the first argument (at least 3; 15 without one). The test databases are
// made from the source tree's schema.
inline int benchRuns(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QUELVORA_TEST_SOURCE"))
        qputenv("QUELVORA_TEST_SOURCE", QByteArray(QUELVORA_SOURCE_DIR));
    return argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
}

inline double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best run: the machine is shared, and interference only ever adds time.
inline double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
