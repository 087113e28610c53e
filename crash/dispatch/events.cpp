/*
 * Keeps the process-wide list of live reporter components and delivers each reporter event to
 * their handlers. A component joins the list when built and leaves it when destroyed. The deliver
 * template tries the raising library's export, then the components' handlers and the global one,
 * each guarded and run through RunInRaisingThread, and then the after-event check. Flags and lists
 * go by reference, so each handler sees what earlier ones left.
 */
#include "crash/dispatch/events.h"

#include "crash/ground/held_locks.h"

#include "crash/ground/untracked_allocations.h"
#include "crash/threads/thread_state.h"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>

TDadeviEventHandlers DadeviGlobalHandlers;
std::function<void(TDadeviExceptionRecord&)> AfterEventCheck;

// Registration follows the object's lifetime, so a component on the stack or in a member counts
// only while it exists.
TDadeviLog::TDadeviLog() {
    DadeviComponents().Add(this);
}
TDadeviLog::~TDadeviLog() {
    DadeviComponents().Remove(this);
}

void TDadeviLogList::Add(TDadeviLog* component) {
    const TRecoverableLock lock(Lock_);
    Items_.push_back(component);
}

void TDadeviLogList::Remove(TDadeviLog* component) {
    const TRecoverableLock lock(Lock_);
    std::erase(Items_, component);
}

// Returns a copy so handlers run after Lock_ is released and can create or destroy components,
// which take Lock_ themselves.
std::vector<TDadeviLog*> TDadeviLogList::Snapshot() const {
    const TRecoverableLock lock(Lock_);
    return Items_;
}

TDadeviLogList& DadeviComponents() {
    // Lives as long as the process: not one of the leaks the leak catcher looks for.
    static TDadeviLogList* const components = [] {
        TUntrackedAllocations lasting;
        return new TDadeviLogList;
    }();
    return *components;
}

namespace {

// The export of that name in the module holding the address, when that module is a library.
void* raisingModuleExport(std::uintptr_t address, const char* exportName) {
    // dladdr names the mapped file holding the address; an address of 0, one outside any module,
    // or a mapping without a file name gives no export.
    Dl_info info{};
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname)
        return nullptr;
    // An address inside the module that holds this code yields nothing, so that module's own
    // exports are never called as events.
    Dl_info program{};
    if (dladdr(reinterpret_cast<void*>(&raisingModuleExport), &program) != 0 &&
        program.dli_fbase == info.dli_fbase)
        return nullptr;
    // RTLD_NOLOAD returns a handle only for a module already loaded and loads nothing; dlclose
    // then drops just the reference this call added, so the module and the returned pointer stay
    // valid.
    void* module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!module) return nullptr;
    void* function = dlsym(module, exportName);
    dlclose(module);
    return function;
}

// Member selects the handler field, so one body serves every event; Args are references, so a flag
// or list a handler changes is what the next handler and the caller see.
template <auto Member, typename... Args>
void deliver(TEventDelivery& delivery, const char* exportName, Args&... args) {
    if (delivery.Silent) return;
    auto runGuardedInRaisingThread = [&delivery](const std::function<void()>& call) {
        delivery.RunInRaisingThread([&call] { RunGuarded(call); });
    };
    using Export = void (*)(TDadeviExceptionRecord&, Args & ...);
    if (auto exported =
            reinterpret_cast<Export>(raisingModuleExport(delivery.Record.ExceptionAddress, exportName)))
        runGuardedInRaisingThread([&] { exported(delivery.Record, args...); });
    std::vector<TDadeviLog*> components = DadeviComponents().Snapshot();
    for (auto component = components.rbegin(); component != components.rend(); ++component) {
        const auto& handler = (*component)->Handlers.*Member;
        if (handler) runGuardedInRaisingThread([&] { handler(delivery.Record, args...); });
    }
    const auto& global = DadeviGlobalHandlers.*Member;
    if (global) runGuardedInRaisingThread([&] { global(delivery.Record, args...); });
    // The check runs in the current thread, not the raising one, after all handlers, whether or
    // not any handler was set.
    if (AfterEventCheck) RunGuarded([&delivery] { AfterEventCheck(delivery.Record); });
}

} // namespace

// All handlers share continueRun: if the first sets it to false and a later one sets it back to
// true, the run continues.
bool DeliverExceptionNotify(TEventDelivery& delivery, bool handled) {
    bool continueRun = true;
    if (handled)
        deliver<&TDadeviEventHandlers::HandledExceptionNotify>(
            delivery, "DadeviLog_HandledExceptionNotifyEvent", continueRun);
    else
        deliver<&TDadeviEventHandlers::ExceptionNotify>(delivery, "DadeviLog_ExceptionNotifyEvent",
                                                        continueRun);
    return continueRun;
}

bool DeliverActionNotify(TEventDelivery& delivery, TDadeviActionCode action) {
    bool execute = true;
    deliver<&TDadeviEventHandlers::ExceptionActionNotify>(delivery, "DadeviLog_ExceptionActionNotifyEvent",
                                                          action, execute);
    return execute;
}

bool DeliverErrorNotify(TEventDelivery& delivery, TDadeviActionCode action) {
    bool retry = false;
    deliver<&TDadeviEventHandlers::ExceptionErrorNotify>(delivery, "DadeviLog_ExceptionErrorNotifyEvent",
                                                         action, retry);
    return retry;
}

void DeliverCustomDataRequest(TEventDelivery& delivery, std::vector<std::string>& lines) {
    deliver<&TDadeviEventHandlers::CustomDataRequest>(delivery, "DadeviLog_CustomDataRequestEventEx", lines);
}

void DeliverAttachedFilesRequest(TEventDelivery& delivery, std::vector<std::string>& files) {
    deliver<&TDadeviEventHandlers::AttachedFilesRequest>(delivery, "DadeviLog_AttachedFilesRequestEvent",
                                                         files);
}

void DeliverCustomWebFieldsRequest(TEventDelivery& delivery, std::vector<std::string>& fields) {
    deliver<&TDadeviEventHandlers::CustomWebFieldsRequest>(delivery, "DadeviLog_CustomWebFieldsRequestEvent",
                                                           fields);
}

bool DeliverCustomButtonClick(TEventDelivery& delivery) {
    bool closeDialog = false;
    deliver<&TDadeviEventHandlers::CustomButtonClick>(delivery, "DadeviLog_CustomButtonClickEvent",
                                                      closeDialog);
    return closeDialog;
}

std::string DeliverPasswordRequest(TEventDelivery& delivery, const std::string& moduleFile) {
    std::string password;
    std::string file = moduleFile;
    // Each pass stops at the first handler that leaves a password, and the Ex event is asked only
    // when the plain one left none. Unlike the other events, Silent is not checked and
    // AfterEventCheck does not run.
    auto ask = [&](auto member, const char* exportName) {
        if (!password.empty()) return;
        // Handlers of the password events take the module file instead of the record.
        using Export = void (*)(const std::string&, std::string&);
        if (auto exported =
                reinterpret_cast<Export>(raisingModuleExport(delivery.Record.ExceptionAddress, exportName)))
            delivery.RunInRaisingThread([&] { RunGuarded([&] { exported(file, password); }); });
        std::vector<TDadeviLog*> components = DadeviComponents().Snapshot();
        for (auto c = components.rbegin(); c != components.rend() && password.empty(); ++c)
            if (const auto& handler = (*c)->Handlers.*member)
                delivery.RunInRaisingThread([&] { RunGuarded([&] { handler(file, password); }); });
        if (password.empty() && DadeviGlobalHandlers.*member)
            delivery.RunInRaisingThread(
                [&] { RunGuarded([&] { (DadeviGlobalHandlers.*member)(file, password); }); });
    };
    ask(&TDadeviEventHandlers::PasswordRequest, "DadeviLog_PasswordRequestEvent");
    ask(&TDadeviEventHandlers::PasswordRequestEx, "DadeviLog_PasswordRequestEventEx");
    // The cut counts bytes: a 300-byte password keeps its first 255.
    if (password.size() > 255) password.resize(255);
    return password;
}
