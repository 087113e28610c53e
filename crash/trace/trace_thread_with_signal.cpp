// Tracing other threads: each is held for as long as its stack is copied.

#include "crash/trace/thread_pause.h"
#include "crash/trace/trace.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <ucontext.h>
#include <unistd.h>

bool TraceOtherThread(TDadeviModulesList& modules, pid_t tid, std::uintptr_t stackEnd,
                      const TDadeviTraceFilter& filter, TDadeviStackList& list, bool withInstructionAddress) {
    if (tid == gettid()) {
        TraceCurrentThread(modules, 0, filter, list);
        return true;
    }
    auto trace = std::make_unique<TDadeviRawTrace>(); // allocated before the pause
    TPausedThreads paused;
    const ucontext_t* context = paused.Pause(tid) ? paused.Context(tid) : nullptr;
    if (!context) return false;
    // The thread is held: from here to its release only the signal-safe capture runs.
    const mcontext_t& registers = context->uc_mcontext;
    CaptureRawTrace(*trace,
                    withInstructionAddress ? static_cast<std::uintptr_t>(registers.gregs[REG_RIP]) : 0,
                    static_cast<std::uintptr_t>(registers.gregs[REG_RSP]), stackEnd, tid);
    paused.ResumeAll();
    AppendRawTrace(modules, *trace, filter, list);
    return true;
}

void TraceAllThreads(TDadeviModulesList& modules, const std::vector<pid_t>& excluded,
                     const TDadeviTraceFilter& filter, TDadeviStackList& list) {
    std::vector<pid_t> threads;
    if (DIR* folder = opendir("/proc/self/task")) {
        while (dirent* item = readdir(folder)) {
            const pid_t tid = static_cast<pid_t>(std::atoi(item->d_name));
            if (tid > 0) threads.push_back(tid);
        }
        closedir(folder);
    }
    for (pid_t tid : threads) {
        bool skip = false;
        for (pid_t other : excluded)
            skip = skip || other == tid;
        if (!skip) TraceOtherThread(modules, tid, 0, filter, list);
    }
}
