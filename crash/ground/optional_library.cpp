#include "crash/ground/optional_library.h"

#include <dlfcn.h>
#include <mutex>

namespace {

struct TOptionalLibrary {
    const char* File;
    std::once_flag Opened;
    void* Handle = nullptr;
    std::string WhyNot;
};

// The sonames come from the build (DADEVI_SONAME_*), read off the libraries it compiled against,
// so the program opens the very versions its calls were compiled for.
TOptionalLibrary& Library(EOptionalLibrary library) {
    static TOptionalLibrary libraries[] = {
        {DADEVI_SONAME_DW, {}, nullptr, {}},      {DADEVI_SONAME_CAPSTONE, {}, nullptr, {}},
        {DADEVI_SONAME_CURL, {}, nullptr, {}},    {DADEVI_SONAME_SSL, {}, nullptr, {}},
        {DADEVI_SONAME_MINIZIP, {}, nullptr, {}},
    };
    return libraries[static_cast<int>(library)];
}

} // namespace

bool LoadOptionalLibrary(EOptionalLibrary library, std::string* whyNot) {
    TOptionalLibrary& entry = Library(library);
    std::call_once(entry.Opened, [&entry] {
        // Never unloaded: function pointers into it are kept for the life of the process.
        entry.Handle = dlopen(entry.File, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (entry.Handle == nullptr) {
            const char* error = dlerror();
            entry.WhyNot = error != nullptr ? error : std::string(entry.File) + ": cannot be opened";
        }
    });
    if (entry.Handle == nullptr && whyNot != nullptr) *whyNot = entry.WhyNot;
    return entry.Handle != nullptr;
}

void* OptionalLibrarySymbol(EOptionalLibrary library, const char* name) {
    if (!LoadOptionalLibrary(library)) return nullptr;
    // The library's handle also finds the functions of the libraries it depends on (libdw's
    // handle gives libelf's elf_begin, libssl's gives libcrypto's ERR_get_error).
    return dlsym(Library(library).Handle, name);
}
