/*
 * Builds the log file's path from the settings, the module path and the computer name. LogFileName
 * picks either a whole file or a folder, names the file after the module through
 * ChangeFileExtension, and may splice a cleaned computer name in before the extension through
 * SafeFileNamePart.
 */
#include "crash/log/log_file_name.h"

#include "crash/report/report_format.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Only A to Z are folded, by adding 32; other bytes compare as they are, so "LOG.DLF" matches
// ".dlf".
bool endsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - end.size(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
    });
}

// An empty folder stays empty, so the name that follows it is relative.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string SafeFileNamePart(std::string_view text) {
    std::string safe(text);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return safe;
}

std::string ChangeFileExtension(std::string_view fileName, std::string_view extension) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    // A dot counts only after the last slash and not as the name's first character: "/a/.profile"
    // and "/a.b/log" get the extension appended, while "/a/x.dlf" has ".dlf" replaced.
    const bool hasExtension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    return std::string(fileName.substr(0, hasExtension ? dot : fileName.size())) + std::string(extension);
}

std::string LogFileName(const TDadeviReportSettings& settings, std::string_view modulePath,
                        std::string_view computerName) {
    std::string name;
    if (endsWithNoCase(settings.LogLocation, ".dlf")) {
        name = settings.LogLocation;
    } else {
        std::string folder;
        if (!settings.LogLocation.empty()) {
            folder = withSlash(settings.LogLocation);
        } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
            folder = withSlash(home) + "DadeviLog/";
        } else {
            folder = withSlash(FolderOf(modulePath));
        }
        name = folder + ChangeFileExtension(FileNameOf(modulePath), ".dlf");
    }
    if (settings.LogFlag(lfComputerNameInFileName)) {
        // The extension is whatever ChangeFileExtension strips, so "/h/DadeviLog/app.dlf" with the
        // computer "pc:1" becomes "/h/DadeviLog/app_pc_1.dlf".
        const std::string extension = name.substr(ChangeFileExtension(name, "").size());
        name = ChangeFileExtension(name, "") + "_" + SafeFileNamePart(computerName) + extension;
    }
    return name;
}
