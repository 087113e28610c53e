#include "crash/report/system_items.h"

#include "crash/ground/held_locks.h"
#include "crash/ground/untracked_allocations.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <sstream>
#include <sys/utsname.h>

namespace {

// A "KEY=value" or KEY="value" line of a shell-style settings file.
std::string settingOf(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// The system's locale: the environment's, else the one the system sets at log-in.
std::string systemLocale() {
    for (const char* variable : {"LC_ALL", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return settingOf(ReadTextFile("/etc/default/locale"), "LANG");
}

std::string readCharacterSet(const std::string& locale) {
    if (locale.empty()) return {};
    if (locale_t loaded = newlocale(LC_CTYPE_MASK, locale.c_str(), nullptr)) {
        std::string codeset = nl_langinfo_l(CODESET, loaded);
        freelocale(loaded);
        return codeset;
    }
    // Not installed: the name still says it ("pt_BR.ISO-8859-1@euro").
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return {};
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
}

// Opening a locale reads its files: done once per locale name, not at every report.
std::string characterSetOf(const std::string& locale) {
    static std::mutex lock;
    static std::string lastLocale, lastCharacterSet; // "" has no character set
    const TRecoverableLock guard(lock);
    if (locale != lastLocale) {
        const TUntrackedAllocations kept; // to the end of the process, on purpose
        lastCharacterSet = readCharacterSet(locale);
        lastLocale = locale;
    }
    return lastCharacterSet;
}

} // namespace

void CollectOsItems(TDadeviGeneralValues& values) {
    std::string release = ReadTextFile("/etc/os-release");
    if (release.empty()) release = ReadTextFile("/usr/lib/os-release");
    utsname system{};
    const bool known = uname(&system) == 0;
    values[giOsType] = settingOf(release, "PRETTY_NAME");
    if (values[giOsType].empty() && known) values[giOsType] = system.sysname;
    values[giOsBuild] = known ? system.release : "";
    values[giOsUpdate] = known ? system.version : "";
    const std::size_t last = values[giOsUpdate].find_last_not_of(' ');
    values[giOsUpdate].erase(last == std::string::npos ? 0 : last + 1);
    values[giLanguage] = systemLocale();
    values[giCharset] = characterSetOf(values[giLanguage]);
}
