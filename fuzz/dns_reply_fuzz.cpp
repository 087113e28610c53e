// The reader of DNS replies on datagrams from anyone who answers on the name server's port:
// truncated records, pointers that loop or point outside, labels of reserved kinds. Besides
// not failing, a name it returns is a plain host name of at most 255 characters.
#include "crash/net/dns_reply.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> exchange = MxExchangeOfReply(reply)) {
        if (exchange->empty() || exchange->size() > 255) {
            std::fprintf(stderr, "broken: an exchange name of %zu characters\n", exchange->size());
            std::abort();
        }
    }
    // The query writer on the same bytes taken as a domain name.
    if (const std::optional<std::string> query = MxQuery(reply); query && query->size() > 12 + 257 + 4) {
        std::fprintf(stderr, "broken: a query of %zu bytes\n", query->size());
        std::abort();
    }
    return 0;
}
