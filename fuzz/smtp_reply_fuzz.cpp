// The reader of SMTP replies on whatever a server sends. Besides not failing, a reply that
// reads as complete ends with a line end, and a code is -1 or a number of the reply's digits.
#include "crash/net/smtp_reply.h"

#include "fuzz_property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const int code = SmtpReplyCode(reply);
    RequireProperty(code >= -1, "a code is -1 or not negative");
    if (SmtpReplyComplete(reply))
        RequireProperty(!reply.empty() && reply.back() == '\n', "a complete reply ends a line");
    SmtpReplyOffers(reply, "STARTTLS");
    SmtpReplyOffers(reply, "");
    return 0;
}
