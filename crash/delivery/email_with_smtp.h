#pragma once

// E-mail by SMTP: through the configured server, or to each recipient's mail exchanger.
//   crash/delivery/email_with_smtp.h: MakeSmtpDelivery.

#include "crash/delivery/delivery_method.h"

std::unique_ptr<TDeliveryMethod> MakeSmtpDelivery(bool toExchanger);
