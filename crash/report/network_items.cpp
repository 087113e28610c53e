/*
 * Fills the network items of the general values. CollectNetworkItems lists non-loopback IPv4
 * addresses with getifaddrs. For each of them it adds the mask, the interface's default gateway
 * from /proc/net/route, the first two resolv.conf name servers and whether a DHCP lease file
 * exists. Each item joins the adapters' entries with " - " in one shared adapter order, so entry n
 * of every item belongs to the same adapter.
 */
#include "crash/report/system_items.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/stat.h>

namespace {

struct TAdapter {
    std::string Name;
    std::string Address;
    std::string Mask;
};

std::string addressText(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

// Default gateways by interface, from the kernel's routing table.
std::map<std::string, std::string> defaultGateways() {
    std::map<std::string, std::string> gateways;
    std::istringstream lines(ReadTextFile("/proc/net/route"));
    std::string line;
    // The first line is the column heading.
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        // Only default-route rows (destination all zero) are kept; rows with fewer than three
        // fields are skipped.
        if (!(fields >> name >> destination >> gateway) || destination != "00000000") continue;
        in_addr address{};
        // The kernel prints s_addr as hex, so parsing it gives the same integer back; on a
        // little-endian host "0101A8C0" gives 192.168.1.1.
        address.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        // emplace keeps the first default route of each interface.
        gateways.emplace(name, text);
    }
    return gateways;
}

std::vector<std::string> nameServers() {
    std::vector<std::string> servers;
    std::istringstream lines(ReadTextFile("/etc/resolv.conf"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string keyword, server;
        // Only "nameserver" lines count; a commented line starts with another word and is skipped.
        if (fields >> keyword >> server && keyword == "nameserver") servers.push_back(server);
    }
    return servers;
}

// An adapter configured by DHCP leaves a lease where its client keeps them.
bool leasedByDhcp(const std::string& name) {
    struct stat info {};
    // Lease files of several DHCP clients; any one present counts as DHCP.
    for (const std::string& path :
         {"/var/lib/dhcp/dhclient." + name + ".leases", "/var/lib/dhclient/dhclient-" + name + ".leases",
          "/run/dhcpcd/" + name + ".lease", "/var/lib/NetworkManager/internal-" + name + ".lease"})
        if (stat(path.c_str(), &info) == 0) return true;
    // systemd-networkd names leases by interface index; index 0 means the name is unknown.
    if (const unsigned index = if_nametoindex(name.c_str()); index != 0)
        return stat(("/run/systemd/netif/leases/" + std::to_string(index)).c_str(), &info) == 0;
    return false;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " - ") + part;
    return text;
}

} // namespace

void CollectNetworkItems(TDadeviGeneralValues& values) {
    ifaddrs* list = nullptr;
    // When the list cannot be read, the values are left untouched.
    if (getifaddrs(&list) != 0) return;
    std::vector<TAdapter> adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface with several IPv4 addresses gives one adapter for each.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        adapters.push_back({entry->ifa_name, addressText(entry->ifa_addr), addressText(entry->ifa_netmask)});
    }
    // The list is freed only after its names and addresses have been copied into strings.
    freeifaddrs(list);

    const auto gateways = defaultGateways();
    const auto servers = nameServers();
    std::vector<std::string> addresses, masks, gatewayList, dns1, dns2;
    std::string dhcp;
    for (const TAdapter& adapter : adapters) {
        addresses.push_back(adapter.Address);
        masks.push_back(adapter.Mask);
        const auto gateway = gateways.find(adapter.Name);
        gatewayList.push_back(gateway != gateways.end() ? gateway->second : "0.0.0.0");
        // The resolver's servers serve every adapter alike.
        dns1.push_back(servers.size() > 0 ? servers[0] : "");
        dns2.push_back(servers.size() > 1 ? servers[1] : "");
        // Each flag is padded to a fixed width and followed by the separator.
        dhcp += leasedByDhcp(adapter.Name) ? "ON              - " : "OFF             - ";
    }
    // Removes the trailing separator; the size check leaves an empty string alone when there are
    // no adapters.
    if (dhcp.size() >= 3) dhcp.erase(dhcp.size() - 3);
    values[giIpAddress] = joined(addresses);
    values[giSubmask] = joined(masks);
    values[giGateway] = joined(gatewayList);
    values[giDns1] = joined(dns1);
    values[giDns2] = joined(dns2);
    values[giDhcp] = dhcp;
}
