/*
 * Finds a domain's mail exchanger by sending one MX query as a UDP datagram to each name server in
 * turn: the resolver configuration's IPv4 servers, then kPublicNameServer. MxQuery builds the
 * query and MxExchangeOfReply reads the answer. Each server gets up to kAttempts tries, and the
 * first exchanger found is returned.
 */
#include "crash/net/mx_lookup.h"

#include "crash/net/dns_reply.h"
#include "crash/net/socket_client.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int kAttempts = 3;

// atoi gives 0 for text that is not a number, which falls back to 53 along with values outside 1
// to 65535.
int nameServerPort() {
    if (const char* value = std::getenv("DADEVI_DNS_PORT"); value != nullptr && *value != '\0') {
        const int port = std::atoi(value);
        if (port > 0 && port < 65536) return port;
    }
    return 53;
}

std::optional<std::string> askServer(const std::string& server, const std::string& query,
                                     std::chrono::milliseconds total) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // With total 3000 ms the three attempts wait 1050, 1150 and 1250 ms.
        const std::chrono::milliseconds wait((total.count() + 150) / 3 + 100 * attempt);
        try {
            TDadeviClientSocket socket(server, nameServerPort(), spDatagram, wait);
            socket.Connect();
            socket.Send(query);
            // A datagram is one reply: nothing more to wait for once it is here.
            const std::string reply = socket.Receive([](std::string_view) { return true; });
            // A reply that names no exchanger counts as a failed attempt, and the next attempt
            // follows.
            if (std::optional<std::string> exchange = MxExchangeOfReply(reply)) return exchange;
        } catch (const EDadeviSocketError&) {
            // No answer from this server this time: the next attempt, or the next server.
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> SystemNameServers() {
    const char* configured = std::getenv("DADEVI_RESOLV_CONF");
    std::ifstream file(configured != nullptr && *configured != '\0' ? configured : "/etc/resolv.conf");
    std::vector<std::string> servers;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword, address;
        // Only lines whose first word is "nameserver" count; addresses with ':' (IPv6) are
        // skipped.
        if (words >> keyword >> address && keyword == "nameserver" && address != "0.0.0.0" &&
            address.find(':') == std::string::npos)
            servers.push_back(address);
    }
    return servers;
}

std::string LookUpMailExchanger(const std::string& domain, std::chrono::milliseconds total) {
    if (const std::optional<std::string> query = MxQuery(domain)) {
        std::vector<std::string> servers = SystemNameServers();
        servers.push_back(kPublicNameServer);
        for (const std::string& server : servers)
            if (std::optional<std::string> exchange = askServer(server, *query, total)) return *exchange;
    }
    // Reached both when MxQuery builds no query and when no server names an exchanger.
    throw EDadeviSocketError("Cannot resolve the \"" + domain + "\" MX record.");
}
