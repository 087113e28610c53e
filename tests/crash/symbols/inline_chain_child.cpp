// A fault called from three inlined levels, built optimised: the reporter must show every inlined
// function as a frame of its own, as a debugger does. Run with no argument it writes through
// a null pointer and ends; its report goes where the options stored in it say.

#include <cstdio>

namespace {

int* volatile nowhere = nullptr;
volatile int depth = 3;

[[gnu::noipa]] void WriteThroughNull(int value) {
    *nowhere = value; // fault-line: fault
}

[[gnu::always_inline]] inline void StoreThroughNull(int value) {
    WriteThroughNull(value - depth); // fault-line: innermost
    std::puts("not reached");
}

[[gnu::always_inline]] inline void StoreTwice(int value) {
    StoreThroughNull(value + depth); // fault-line: second
}

struct TChain {
    [[gnu::always_inline]] void Start(int value) {
        StoreTwice(value * depth); // fault-line: third
    }
};

[[gnu::noinline]] void RunChain(int value) {
    TChain chain;
    chain.Start(value); // fault-line: outer
    std::puts("not reached");
}

} // namespace

int main() {
    RunChain(depth); // fault-line: main
    return 0;
}
