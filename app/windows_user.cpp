/*
 * Reads the effective user's account name through the reentrant password-database lookup and cuts
 * it to 49 characters.
 */
#include "windows_user.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

QString NomeUsuarioWindows() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->pw_name).left(49);
}
