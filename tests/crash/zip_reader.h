#pragma once

// Reads an archive back with Python's zip reader (another implementation than the one that
// wrote it): its entries in order, with their contents.

#include "child_process.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// nullopt when the archive cannot be read, or an entry not decrypted with this password.
inline std::optional<ZipEntries> ReadZip(const std::string& file, const char* password = nullptr) {
    static const char* const script = R"(
import sys, zipfile
try:
    with zipfile.ZipFile(sys.argv[1]) as archive:
        if len(sys.argv) > 2:
            archive.setpassword(sys.argv[2].encode())
        for entry in archive.infolist():
            print(entry.filename.encode().hex(), archive.read(entry).hex())
except Exception as error:
    print("FAILED", error)
)";
    std::vector<std::string> command = {"/usr/bin/python3", "-c", script, file};
    if (password) command.push_back(password);
    const ChildResult result = RunChild(command);
    auto unhex = [](const std::string& hex) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    };
    ZipEntries entries;
    std::istringstream lines(result.Output);
    std::string name, content;
    while (lines >> name) {
        if (name == "FAILED") return std::nullopt;
        lines >> content;
        entries.emplace_back(unhex(name), unhex(content));
    }
    if (result.ExitCode != 0) return std::nullopt;
    return entries;
}
