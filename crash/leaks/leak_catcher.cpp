#include "crash/leaks/leak_catcher.h"

#include "crash/dispatch/dispatcher.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/leaks/leak_analysis.h"
#include "crash/leaks/leak_exceptions.h"
#include "crash/leaks/leak_report.h"
#include "crash/leaks/tracked_allocator.h"
#include "crash/report/text_table.h"
#include "crash/threads/thread_state.h"
#include "crash/trace/call_instruction_x86_64.h"

#include <atomic>
#include <memory>

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* module);

namespace {

constexpr std::size_t kTextMultiFree = 154;
constexpr std::size_t kTextMemoryOverrun = 155;

// The release call that returns to returnAddress, where the fault shows in the program.
std::uintptr_t callBefore(std::uintptr_t returnAddress) {
    auto code = std::make_unique<TDadeviCodeMap>();
    TCallSite site;
    if (code->Fill() && FindCallBefore(*code, returnAddress, site)) return site.Address;
    return returnAddress;
}

// An overrun or a double release goes to the dispatcher as an exception raised where the
// block was released; nothing is thrown, since free and operator delete cannot throw.
void reportMemoryFault(TMemoryFault fault, std::uintptr_t address, std::uintptr_t stackPointer) {
    thread_local bool reporting = false;
    if (reporting) return;
    reporting = true;
    try {
        const std::string message(DadeviText(Reporter().MainOptions.Texts,
                                             fault == mfOverrun ? kTextMemoryOverrun : kTextMultiFree));
        TDispatchRequest request;
        request.Address = callBefore(address);
        request.StackPointer = stackPointer;
        if (fault == mfOverrun) {
            EMemoryOverrun exception(message);
            request.Type = &typeid(EMemoryOverrun);
            request.Object = &exception;
            DispatchException(request);
        } else {
            EMultiFree exception(message);
            request.Type = &typeid(EMultiFree);
            request.Object = &exception;
            DispatchException(request);
        }
    } catch (...) {
        // The release goes on whatever the report did.
    }
    reporting = false;
}

std::atomic<bool> analysed{false};

} // namespace

void StartLeakCatcher() {
    const std::uint8_t flags = Reporter().MainOptions.LeakFlags;
    if (!((flags >> lkCatchLeaks) & 1u)) return;
    SetMemoryFaultHandler(reportMemoryFault);
    StartLeakTracking(flags);
}

void ScheduleLeakAnalysis() {
    if (!LeakTracking()) return;
    // Registered now, while the loader finalises the modules: the C library runs it once
    // they all are done. No module handle, so that no module's finalisation runs it early.
    __cxa_atexit([](void*) { FinishLeakCatcher(); }, nullptr, nullptr);
}

void FinishLeakCatcher() {
    if (analysed.exchange(true) || !LeakBlocksExist()) return;
    BeginLeakAnalysis();
    AnalyseLeaks(LiveList(), LeakFlagsInForce(), LeakReportSink());
}
