#pragma once

// The DNS messages of the mail exchanger look-up.
//   crash/net/dns_reply.h: kMxQueryId, MxQuery, MxExchangeOfReply.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kMxQueryId = 0x4141;

// The query: identifier 0x4141, recursion desired, one question for the domain's MX record
// of class IN. nullopt for a domain no query can carry (a label longer than 63 bytes).
std::optional<std::string> MxQuery(std::string_view domain);

// The exchange name of the first MX record among the answers of a reply to that query,
// compressed names followed; nullopt when the reply holds none or is malformed.
std::optional<std::string> MxExchangeOfReply(std::string_view reply);
