#pragma once

// The events of the reporter, the components that handle them, and their delivery.
//   crash/dispatch/events.h: TDadeviActionCode, the handler types, TDadeviEventHandlers,
//   TDadeviLog, TDadeviLogList, DadeviGlobalHandlers, Deliver*Event.
// Every event goes, in this order, to the module that raised the exception (when it is not
// the main program) through its export of the event's name, to every registered component
// from the last registered to the first, and to the global handler. Handlers run in the
// raising thread; anything escaping a handler is swallowed.

#include "crash/dispatch/exception_record.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum TDadeviActionCode {
    atShowingDialog = 0,
    atShowedDialog = 1,
    atSavingLog = 2,
    atSavedLog = 3,
    atSendingEmail = 4,
    atSentEmail = 5,
    atSendingWeb = 6,
    atSentWeb = 7,
};

using TDadeviExceptionNotifyEvent = std::function<void(TDadeviExceptionRecord&, bool& continueRun)>;
using TDadeviExceptionActionNotifyEvent =
    std::function<void(TDadeviExceptionRecord&, TDadeviActionCode, bool& execute)>;
using TDadeviExceptionErrorNotifyEvent =
    std::function<void(TDadeviExceptionRecord&, TDadeviActionCode, bool& retry)>;
using TDadeviStringsRequestEvent =
    std::function<void(TDadeviExceptionRecord&, std::vector<std::string>& lines)>;
using TDadeviCustomButtonClickEvent = std::function<void(TDadeviExceptionRecord&, bool& closeDialog)>;
// The password is cut to 255 characters.
using TDadeviPasswordRequestEvent = std::function<void(const std::string& moduleFile, std::string& password)>;

struct TDadeviEventHandlers {
    TDadeviExceptionNotifyEvent ExceptionNotify;
    TDadeviExceptionNotifyEvent HandledExceptionNotify;
    TDadeviExceptionActionNotifyEvent ExceptionActionNotify;
    TDadeviExceptionErrorNotifyEvent ExceptionErrorNotify;
    TDadeviStringsRequestEvent CustomDataRequest;
    TDadeviStringsRequestEvent AttachedFilesRequest;
    TDadeviStringsRequestEvent CustomWebFieldsRequest;
    TDadeviCustomButtonClickEvent CustomButtonClick;
    TDadeviPasswordRequestEvent PasswordRequest;
    TDadeviPasswordRequestEvent PasswordRequestEx;
};

// A reporter component: registers itself while it lives.
class TDadeviLog {
public:
    TDadeviLog();
    ~TDadeviLog();
    TDadeviLog(const TDadeviLog&) = delete;
    TDadeviLog& operator=(const TDadeviLog&) = delete;

    TDadeviEventHandlers Handlers;
};

// The registered components, in the order of registration.
class TDadeviLogList {
public:
    void Add(TDadeviLog* component);
    void Remove(TDadeviLog* component);
    std::vector<TDadeviLog*> Snapshot() const;

private:
    mutable std::mutex Lock_;
    std::vector<TDadeviLog*> Items_;
};

TDadeviLogList& DadeviComponents();

// The global handler variables, one per event.
extern TDadeviEventHandlers DadeviGlobalHandlers;

// Runs a handler in the raising thread (the report run supplies it; by default: here).
using TRunInRaisingThread = std::function<void(const std::function<void()>&)>;

// Runs after every event: the duplicate check of the bug report, without counting. Set by
// the start-up (crash/entry/startup.cpp).
extern std::function<void(TDadeviExceptionRecord&)> AfterEventCheck;

struct TEventDelivery {
    TDadeviExceptionRecord& Record;
    TRunInRaisingThread RunInRaisingThread;
    // The leak report at the end of the process raises no event.
    bool Silent = false;
};

// Raises DadeviLog_ExceptionNotifyEvent (handled false) or
// DadeviLog_HandledExceptionNotifyEvent; returns continue.
bool DeliverExceptionNotify(TEventDelivery& delivery, bool handled);
// DadeviLog_ExceptionActionNotifyEvent; returns execute.
bool DeliverActionNotify(TEventDelivery& delivery, TDadeviActionCode action);
// DadeviLog_ExceptionErrorNotifyEvent; returns retry.
bool DeliverErrorNotify(TEventDelivery& delivery, TDadeviActionCode action);
// DadeviLog_CustomDataRequestEventEx, DadeviLog_AttachedFilesRequestEvent,
// DadeviLog_CustomWebFieldsRequestEvent: the lines the handlers leave in the list.
void DeliverCustomDataRequest(TEventDelivery& delivery, std::vector<std::string>& lines);
void DeliverAttachedFilesRequest(TEventDelivery& delivery, std::vector<std::string>& files);
void DeliverCustomWebFieldsRequest(TEventDelivery& delivery, std::vector<std::string>& fields);
// DadeviLog_CustomButtonClickEvent; returns close dialog.
bool DeliverCustomButtonClick(TEventDelivery& delivery);
// DadeviLog_PasswordRequestEvent, then DadeviLog_PasswordRequestEventEx.
std::string DeliverPasswordRequest(TEventDelivery& delivery, const std::string& moduleFile);
