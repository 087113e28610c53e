// Tracing other threads: each is held for as long as its stack is copied.

#include "crash/trace/thread_pause.h"
#include "crash/trace/trace.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <ucontext.h>
#include <unistd.h>

bool CaptureOtherThread(TPausedThreads& holder, pid_t tid, std::uintptr_t stackEnd, TDadeviRawTrace& trace,
                        bool withInstructionAddress) {
    const ucontext_t* context = holder.Pause(tid) ? holder.Context(tid) : nullptr;
    if (!context) return false;
    // The thread is held: from here to its release only the signal-safe capture runs.
    const mcontext_t& registers = context->uc_mcontext;
    CaptureRawTrace(trace, withInstructionAddress ? static_cast<std::uintptr_t>(registers.gregs[REG_RIP]) : 0,
                    static_cast<std::uintptr_t>(registers.gregs[REG_RSP]), stackEnd, tid);
    holder.ResumeAll();
    return true;
}

bool TraceOtherThread(TDadeviModulesList& modules, pid_t tid, std::uintptr_t stackEnd,
                      const TDadeviTraceFilter& filter, TDadeviStackList& list, bool withInstructionAddress) {
    if (tid == gettid()) {
        TraceCurrentThread(modules, 0, filter, list);
        return true;
    }
    auto trace = std::make_unique<TDadeviRawTrace>(); // allocated before the pause
    {
        TPausedThreads holder;
        if (!CaptureOtherThread(holder, tid, stackEnd, *trace, withInstructionAddress)) return false;
    }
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
    // Every stack is copied first, through one helper, and resolved once it has gone: while it
    // lives, each page the program writes is copied for it.
    std::vector<std::unique_ptr<TDadeviRawTrace>> traces;
    {
        TPausedThreads holder;
        for (pid_t tid : threads) {
            bool skip = false;
            for (pid_t other : excluded)
                skip = skip || other == tid;
            if (skip) continue;
            if (tid == gettid()) {
                TraceCurrentThread(modules, 0, filter, list);
                continue;
            }
            auto trace = std::make_unique<TDadeviRawTrace>();
            if (CaptureOtherThread(holder, tid, 0, *trace, false)) traces.push_back(std::move(trace));
        }
    }
    for (const auto& trace : traces)
        AppendRawTrace(modules, *trace, filter, list);
}
