// The reader of DNS replies on datagrams from anyone who answers on the name server's port:
// truncated records, pointers that loop or point outside, labels of reserved kinds. Besides
// not failing, a name it returns is a plain host name of at most 255 characters.
#include "crash/net/dns_reply.h"

#include "fuzz_property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> exchange = MxExchangeOfReply(reply))
        RequireProperty(!exchange->empty() && exchange->size() <= 255,
                        "an exchange name of 1 to 255 characters");
    // The query writer on the same bytes taken as a domain name.
    if (const std::optional<std::string> query = MxQuery(reply))
        RequireProperty(query->size() <= 12 + 257 + 4, "a query no longer than a name allows");
    return 0;
}
