/*
 * Picks the options in force for an exception. The main program's UseMainModuleOptions wins;
 * otherwise the library holding the exception address, then the caller's library, then the main
 * program. A library is found with dladdr and its options are cached per file name in a static map
 * under a lock.
 */
#include "crash/run/module_options_choice.h"

#include "crash/ground/held_locks.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/options/options_section.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The stored options of a library module's file, read once per file.
std::optional<TDadeviModuleOptions> libraryOptions(std::uintptr_t address) {
    Dl_info info{};
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname)
        return std::nullopt;
    Dl_info program{};
    dladdr(reinterpret_cast<void*>(&libraryOptions), &program);
    // An address in the image that holds this function gets no library options, so the caller
    // falls through to the main options.
    if (info.dli_fbase == program.dli_fbase) return std::nullopt; // the main program itself

    static std::mutex lock;
    static std::map<std::string, std::optional<TDadeviModuleOptions>> known;
    const TRecoverableLock guard(lock);
    // On first sight the entry is added as an empty optional. A file with no options section, or
    // one that throws while loading, stays empty and is never read again.
    auto [entry, added] = known.try_emplace(info.dli_fname);
    if (added) {
        try {
            if (ReadOptionsSection(info.dli_fname)) entry->second = LoadModuleOptions(info.dli_fname);
        } catch (const std::exception&) {
            // An unreadable library file carries no options of its own.
        }
    }
    // Returned as a copy made while the lock is held.
    return entry->second;
}

} // namespace

TDadeviModuleOptions ChooseModuleOptions(std::uintptr_t exceptionAddress, std::uintptr_t callerModule) {
    const TDadeviModuleOptions& main = Reporter().MainOptions;
    if (main.UseMainModuleOptions()) return main;
    // An address of 0 gives nullopt, so the caller's module is tried next.
    if (auto own = libraryOptions(exceptionAddress)) return *own;
    if (auto caller = libraryOptions(callerModule)) return *caller;
    return main;
}
