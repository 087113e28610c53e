#pragma once

// The bytes of a file a delivery sends.
//   crash/delivery/file_contents.h: ReadFileContents.

#include <optional>
#include <string>

// The whole file; nullopt with errno set when it cannot be read (a folder, no access).
std::optional<std::string> ReadFileContents(const std::string& name);
