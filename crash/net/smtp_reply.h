#pragma once

// Reading what an SMTP server answers.
//   crash/net/smtp_reply.h: SmtpReplyCode, SmtpReplyComplete, SmtpReplyOffers.

#include <string_view>

// The reply's code: the number that starts its last line (a reply of several lines carries
// its final code there), else the number in front of its first space; -1 when there is none.
int SmtpReplyCode(std::string_view reply);

// True when the reply is whole: it ends with a line end and its last line is not a
// continuation line ("250-...").
bool SmtpReplyComplete(std::string_view reply);

// True when a line of the reply (after its code and separator) starts with the keyword,
// as EHLO replies name their extensions ("250-STARTTLS").
bool SmtpReplyOffers(std::string_view reply, std::string_view keyword);
