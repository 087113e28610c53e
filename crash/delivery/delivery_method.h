#pragma once

// One way of sending a report: the e-mail methods and the web methods all have this shape,
// and the options choose them (crash/delivery/delivery_methods.cpp).
//   crash/delivery/delivery_method.h: TDeliveryMethod, MailMethodOf, WebMethodOf.

#include "crash/delivery/delivery_job.h"

#include <memory>
#include <optional>

class TDeliveryMethod {
public:
    virtual ~TDeliveryMethod() = default;
    // The action codes before and after it; the error event carries the after code.
    virtual TDadeviActionCode Before() const = 0;
    virtual TDadeviActionCode After() const = 0;
    // Sends the job's files; the failure it records when it did not.
    virtual std::optional<TDeliveryFailure> Send(TDeliveryJob& job) = 0;
    // A method that talks to a server shows the progress window while it does.
    virtual bool ShowsProgress() const { return true; }
};

// The method of MailMode and of WebMode; null for 0 (or a value no method answers to).
std::unique_ptr<TDeliveryMethod> MailMethodOf(int mailMode);
std::unique_ptr<TDeliveryMethod> WebMethodOf(int webMode);
