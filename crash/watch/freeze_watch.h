#pragma once

// The freeze watchdog (TFreezeThread): a main thread whose event loop stops answering for
// FreezeTimeoutSeconds becomes a report of its own, with the main thread's call stack, and
// the main thread runs on.
//   crash/watch/freeze_watch.h: EFrozenApplication, StartFreezeThread, StopFreezeThread,
//   FreezeThreadId.

#include <exception>
#include <string>
#include <sys/types.h>

class EFrozenApplication : public std::exception {
public:
    explicit EFrozenApplication(std::string message) : Message_(std::move(message)) {}
    const char* what() const noexcept override { return Message_.c_str(); }

private:
    std::string Message_;
};

// Called in the main thread at start-up when FreezeWatchEnabled is set, and at finalisation.
void StartFreezeThread();
void StopFreezeThread();

// The watchdog's thread id, 0 when it does not run.
pid_t FreezeThreadId();
