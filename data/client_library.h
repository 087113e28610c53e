#pragma once

#include <QString>
#include <ibase.h>

// The entry points of the database client library that the driver calls.
#define QUELVORA_CLIENT_FUNCTIONS(X)                                                                         \
    X(isc_attach_database)                                                                                   \
    X(isc_detach_database)                                                                                   \
    X(isc_database_info)                                                                                     \
    X(isc_start_transaction)                                                                                 \
    X(isc_commit_transaction)                                                                                \
    X(isc_rollback_transaction)                                                                              \
    X(isc_dsql_allocate_statement)                                                                           \
    X(isc_dsql_prepare)                                                                                      \
    X(isc_dsql_describe)                                                                                     \
    X(isc_dsql_describe_bind)                                                                                \
    X(isc_dsql_execute)                                                                                      \
    X(isc_dsql_fetch)                                                                                        \
    X(isc_dsql_free_statement)                                                                               \
    X(isc_dsql_sql_info)                                                                                     \
    X(isc_open_blob2)                                                                                        \
    X(isc_create_blob2)                                                                                      \
    X(isc_get_segment)                                                                                       \
    X(isc_put_segment)                                                                                       \
    X(isc_close_blob)                                                                                        \
    X(isc_vax_integer)                                                                                       \
    X(isc_sqlcode)                                                                                           \
    X(fb_interpret)

// A client library loaded at run time. Loaded libraries stay loaded for the rest of
// the process: the client keeps threads of its own and can't be unloaded safely.
struct ClientLibrary {
#define QUELVORA_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
    QUELVORA_CLIENT_FUNCTIONS(QUELVORA_DECLARE_ENTRY)
#undef QUELVORA_DECLARE_ENTRY

    QString file; // as given to the loader

    // The library in `file` (a name looked up in the system's search path, or a
    // path), loaded at the first call for that file. Throws DatabaseError with the
    // loader's text when the file can't be loaded or lacks an entry point.
    static const ClientLibrary& load(const QString& file);
};
