#pragma once

// The lock between programs that read, change and write one log file at the same time.
//   crash/log/log_lock.h: TLogLock.
// The log is replaced by a rename on every write, so the lock cannot sit on the log itself:
// it is an advisory lock on a file beside it ("<log>.lock") that is never replaced.

#include <string>

class TLogLock {
public:
    TLogLock() = default;
    ~TLogLock();
    TLogLock(const TLogLock&) = delete;
    TLogLock& operator=(const TLogLock&) = delete;

    // Waits for the lock of that log, a few seconds at most: a program that holds it for
    // longer (stopped in a debugger) must not hold every report run for ever. False with
    // the reason in error. The log's folder is created when missing.
    bool Lock(const std::string& logFileName, std::string& error);

private:
    int File_ = -1;
};
