/*
 * Loads a database client library at run time with dlopen, resolves each listed entry point and
 * caches the result per file string.
 */
#include "client_library.h"

#include "database_error.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

const ClientLibrary& ClientLibrary::load(const QString& file) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<ClientLibrary>> loaded;
    // One lock covers both the cache and the loading, so two threads asking for the same string
    // load it once; the same file given as a different string gets its own entry.
    const std::lock_guard lock(mutex);
    if (auto found = loaded.find(file); found != loaded.end()) return *found->second;

    void* handle = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw DatabaseError(QString("Unable to load the database client library %1: %2")
                                .arg(file, QString::fromLocal8Bit(dlerror())));
    auto library = std::make_unique<ClientLibrary>();
    library->file = file;
    const char* missing = nullptr;
// Every entry is looked up, but only the first missing name is reported.
#define QUELVORA_LOAD_ENTRY(name)                                                                            \
    library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name));                         \
    if (!library->name && !missing) missing = #name;
    QUELVORA_CLIENT_FUNCTIONS(QUELVORA_LOAD_ENTRY)
#undef QUELVORA_LOAD_ENTRY
    if (missing) {
        // Nothing is cached on failure, so a later call tries the file again.
        dlclose(handle);
        throw DatabaseError(
            QString("The database client library %1 has no entry point %2").arg(file, missing));
    }
    // The unique_ptr keeps each ClientLibrary at a fixed address, so the references handed out
    // stay valid as the map grows.
    return *loaded.emplace(file, std::move(library)).first->second;
}
