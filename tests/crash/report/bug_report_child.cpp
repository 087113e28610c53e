// Prints the ID of a fault at one of two places of its own code, "one" or "other": the
// bug report tests run it twice and compare.
#include "bug_report_input.h"

#include <cstdio>
#include <cstring>

namespace {

// A "fault" at the instruction right after a call in this function.
__attribute__((noinline)) std::uintptr_t PlaceOfFault() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

__attribute__((noinline)) std::uintptr_t OtherPlaceOfFault() {
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

__attribute__((noinline)) std::string IdOfFault(bool otherPlace) {
    if (otherPlace) return BuildBugReport(InputAt(OtherPlaceOfFault())).Id;
    return BuildBugReport(InputAt(PlaceOfFault())).Id;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bug_report_child one|other\n");
        return 2;
    }
    std::printf("ID=%s\n", IdOfFault(std::strcmp(argv[1], "other") == 0).c_str());
    return 0;
}
