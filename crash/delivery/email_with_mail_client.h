#pragma once

// E-mail through the user's mail client (MailMode 1).
//   crash/delivery/email_with_mail_client.h: MakeMailClientDelivery, MailtoUrl, MailtoEncode.

#include "crash/delivery/delivery_method.h"

#include <string>
#include <string_view>

std::unique_ptr<TDeliveryMethod> MakeMailClientDelivery();

// Every character below 128 other than "A"-"Z", "a"-"z", "0"-"9" and "-" as "%" and two hex
// digits.
std::string MailtoEncode(std::string_view text);
// "mailto:" recipients "?Subject=" subject "&Body=" body, both encoded.
std::string MailtoUrl(std::string_view recipients, std::string_view subject, std::string_view body);
