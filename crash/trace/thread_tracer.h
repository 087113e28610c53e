#pragma once

// Holding another thread of the process still without touching what it was doing: a small
// helper process, forked for the purpose, stops the thread with ptrace and hands back its
// registers. A thread stopped this way and let go again goes on with its sleep, poll or read
// as if nothing had happened (a pause signal would cut those short).
//   crash/trace/thread_tracer.h: TThreadTracer, SetPauseWithTracer.
// The helper only makes system calls: it is forked without the program's fork handlers and
// never allocates, so a lock held at the fork is never waited for.

#include <cstddef>
#include <ctime>
#include <sys/types.h>
#include <ucontext.h>

// A held thread may own a lock that the holder comes to need (the allocator's, a stream's,
// the toolkit's posting lock): after this long it is let go, so that the holder waits that
// long at the most.
constexpr long kDadeviLongestHoldMs = 3000;

// Milliseconds on the monotonic clock since start; safe in a signal handler.
long DadeviMillisecondsSince(const timespec& start);

// Tests turn the tracer off to try the pause signal alone; on by default.
void SetPauseWithTracer(bool on);
bool PauseWithTracer();

class TThreadTracer {
public:
    enum TResult { kStopped, kNoAnswer, kRefused, kGone };

    TThreadTracer() = default;
    ~TThreadTracer(); // lets every thread still stopped go, and ends the helper
    TThreadTracer(const TThreadTracer&) = delete;
    TThreadTracer& operator=(const TThreadTracer&) = delete;

    // Stops the thread and fills context with its registers. kRefused when the helper could
    // not start or may not trace this process (a debugger holds it, the system forbids it):
    // the caller pauses by signal instead. kNoAnswer when the thread did not stop within
    // limitMs (stuck in the kernel); the helper is ended then, which lets it go. kGone when
    // the thread has ended.
    TResult Stop(pid_t threadId, long limitMs, ucontext_t& context);
    // Lets a stopped thread go on, and returns once it has.
    void Resume(pid_t threadId);
    // Ends the helper, which lets go any thread it still holds; its end is not waited for.
    void End();

private:
    bool start();
    bool ask(const void* request, std::size_t size, long limitMs, void* answer, std::size_t answerSize);

    pid_t Helper_ = -1;
    int Channel_ = -1; // the program's end of the socket pair
    bool Broken_ = false;
};
