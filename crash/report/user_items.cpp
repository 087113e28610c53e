/*
 * Fills the user items of the general section: the effective user's account name and full name
 * from the password database, or just the USER variable when no entry is found, the organization
 * from ORGANIZATION, and the privileges. The privileges come from /proc/self/status, whose CapPrm
 * and CapEff hex masks statusMask parses and CapabilityLines turns into one line per permitted
 * capability.
 */
#include "crash/report/system_items.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

// Capability names by number, as the kernel numbers them.
constexpr const char* kCapabilityNames[] = {
    "cap_chown",
    "cap_dac_override",
    "cap_dac_read_search",
    "cap_fowner",
    "cap_fsetid",
    "cap_kill",
    "cap_setgid",
    "cap_setuid",
    "cap_setpcap",
    "cap_linux_immutable",
    "cap_net_bind_service",
    "cap_net_broadcast",
    "cap_net_admin",
    "cap_net_raw",
    "cap_ipc_lock",
    "cap_ipc_owner",
    "cap_sys_module",
    "cap_sys_rawio",
    "cap_sys_chroot",
    "cap_sys_ptrace",
    "cap_sys_pacct",
    "cap_sys_admin",
    "cap_sys_boot",
    "cap_sys_nice",
    "cap_sys_resource",
    "cap_sys_time",
    "cap_sys_tty_config",
    "cap_mknod",
    "cap_lease",
    "cap_audit_write",
    "cap_audit_control",
    "cap_setfcap",
    "cap_mac_override",
    "cap_mac_admin",
    "cap_syslog",
    "cap_wake_alarm",
    "cap_block_suspend",
    "cap_audit_read",
    "cap_perfmon",
    "cap_bpf",
    "cap_checkpoint_restore",
};

// The key is searched only at the start of a line, so the caller puts a newline in front of the
// file text to let a key on the first line match. Adding key.size() + 2 skips the newline and the
// colon, and strtoull skips the blanks and reads hex. A missing key gives 0, which yields no
// capability lines.
unsigned long long statusMask(const std::string& status, const std::string& key) {
    const std::size_t at = status.find("\n" + key + ":");
    if (at == std::string::npos) return 0;
    return std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 16);
}

} // namespace

std::string CapabilityLines(unsigned long long permitted, unsigned long long effective) {
    std::string text;
    // Each set bit of the permitted mask gives one line, and bits past the table are named
    // "cap_<n>". Names are padded to 31 columns and lines are joined by CRLF. For example, bit 0
    // permitted and effective gives "cap_chown", padded to 31 characters, then " - ON".
    for (unsigned bit = 0; bit < 64; ++bit) {
        if (((permitted >> bit) & 1u) == 0) continue;
        std::string name =
            bit < std::size(kCapabilityNames) ? kCapabilityNames[bit] : "cap_" + std::to_string(bit);
        name.resize(std::max<std::size_t>(name.size(), 31), ' ');
        if (!text.empty()) text += "\r\n";
        text += name + (((effective >> bit) & 1u) ? " - ON" : " - OFF");
    }
    return text;
}

void CollectUserItems(TDadeviGeneralValues& values) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 both when it finds an entry and when there is none; in the second case
    // found stays null, so both are checked.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        values[giUserId] = found->pw_name;
        // The full name is the first field of the account's comment.
        const std::string comment = found->pw_gecos != nullptr ? found->pw_gecos : "";
        // With no comma, find gives npos and substr keeps the whole comment.
        values[giUserName] = comment.substr(0, comment.find(','));
    } else if (const char* user = std::getenv("USER")) {
        values[giUserId] = user;
    }
    const char* organization = std::getenv("ORGANIZATION");
    values[giCompany] = organization != nullptr ? organization : "";
    const std::string status = "\n" + ReadTextFile("/proc/self/status");
    values[giPrivileges] = CapabilityLines(statusMask(status, "CapPrm"), statusMask(status, "CapEff"));
}
