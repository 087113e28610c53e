#pragma once

#include "client_library.h"

#include <QString>

// How an attachment is made and how its transactions behave.
struct ConnectionSettings {
    enum class Isolation { ReadCommitted, RepeatableRead };

    QString library = "libfbclient.so.2"; // file given to the loader
    QString database;                     // "host[/port]:path"
    QString user;
    QString password;
    QString role;
    QString characterSet = "WIN1252";
    int dialect = 3;
    Isolation isolation = Isolation::ReadCommitted;
    bool waitOnLocks = true; // a statement waits for a conflicting lock instead of failing
    bool trimChar = false;   // fixed-length text keeps its trailing blanks unless set
};

// One attachment to a database. Used from one thread at a time.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Loads the client library and attaches. Throws DatabaseError with the loader's
    // or the server's text.
    void open(const ConnectionSettings& settings);
    // Detaches; a failure to detach (the server already gone) is of no interest here.
    void close() noexcept;
    bool isOpen() const { return handle_ != 0; }
    // Asks the server for a trifle; an attachment whose server is gone is dropped
    // (closed) rather than reported, so that the next access attaches anew.
    void dropIfLost();

    const ClientLibrary& api() const { return *api_; }
    isc_db_handle* handle() { return &handle_; }
    const ConnectionSettings& settings() const { return settings_; }
    // Counts attachments, so that handles made on an earlier one are not used on a
    // later one.
    unsigned generation() const { return generation_; }

    // Throws the error in `status` when it holds one. An error that means the
    // attachment is gone also drops it, so that the next access attaches anew.
    void check(const ISC_STATUS* status);
    [[noreturn]] void raise(const ISC_STATUS* status);

private:
    const ClientLibrary* api_ = nullptr;
    isc_db_handle handle_ = 0;
    ConnectionSettings settings_;
    unsigned generation_ = 0;
};

// A transaction on one connection. Rolled back when destroyed still active.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    void commit();
    void rollback();
    bool isActive() const { return handle_ != 0; }

    Connection& connection() { return connection_; }
    isc_tr_handle* handle() { return &handle_; }

private:
    Connection& connection_;
    isc_tr_handle handle_ = 0;
    unsigned generation_ = 0;
};
