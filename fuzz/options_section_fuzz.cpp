// The options section reader on program files the reporter does not control: a file cut
// off or damaged, a section written by hand. The input is the whole file; its bytes are
// also read as the section's text. Besides not failing, options read must be written and
// read back the same.
#include "crash/options/options_section.h"
#include "crash/options/options_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A broken property is a finding: it says which, and stops like a crash.
void require(bool condition, const char* property) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", property);
    std::abort();
}

void readSection(const std::uint8_t* data, std::size_t size) {
    const int file = memfd_create("options", MFD_CLOEXEC);
    if (file < 0) return;
    for (std::size_t written = 0; written < size;) {
        const ssize_t step = write(file, data + written, size - written);
        if (step <= 0) {
            close(file);
            return;
        }
        written += static_cast<std::size_t>(step);
    }
    try {
        LoadModuleOptions("/proc/self/fd/" + std::to_string(file));
    } catch (const std::runtime_error&) {
        // A file that is no 64-bit ELF file, or is cut off: refused, as it should be.
    }
    close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readSection(data, size);

    TDadeviModuleOptions options;
    ReadOptionsText(std::string_view(reinterpret_cast<const char*>(data), size), options);
    const std::string stored = WriteOptionsText(options);
    TDadeviModuleOptions again;
    require(ReadOptionsText(stored, again).empty(), "written options read without problems");
    require(again == options, "written options read back the same");
    return 0;
}
