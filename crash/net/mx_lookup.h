#pragma once

// The mail exchanger of a domain, asked of the system's name servers over UDP.
//   crash/net/mx_lookup.h: LookUpMailExchanger, SystemNameServers, kPublicNameServer.

#include <chrono>
#include <string>
#include <vector>

// Asked when none of the system's servers answers.
inline constexpr const char* kPublicNameServer = "9.9.9.9";

// The "nameserver" addresses of the resolver configuration, without 0.0.0.0:
// /etc/resolv.conf, or the file named by DADEVI_RESOLV_CONF.
std::vector<std::string> SystemNameServers();

// Asks each server (the system's, then the public one) up to three times, each attempt
// waiting (total + 150) / 3 ms plus 100 ms per attempt already made. The port is 53, or
// DADEVI_DNS_PORT. Raises EDadeviSocketError "Cannot resolve the "domain" MX record." when
// no server names an exchanger.
std::string LookUpMailExchanger(const std::string& domain, std::chrono::milliseconds total);
