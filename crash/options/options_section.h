#pragma once

// The options stored in the program file itself: a section ".dadevi_options" of the ELF
// file that holds the stored form of options_text.h. A build step writes it; the reporter
// reads it from /proc/self/exe at start-up.
//   crash/options/options_section.h: ReadOptionsSection, WriteOptionsSection, LoadModuleOptions.

#include "crash/options/module_options.h"

#include <optional>
#include <string>

inline constexpr const char* kDadeviOptionsSection = ".dadevi_options";

// The section's bytes; nullopt when the file has no such section. Throws
// std::runtime_error when the file cannot be read or is no 64-bit ELF file.
std::optional<std::string> ReadOptionsSection(const std::string& path);

// Replaces (or adds) the section with these bytes. The file is rewritten beside itself and
// renamed over the old one, so a running copy of the program is not disturbed. Throws
// std::runtime_error on failure, leaving the file as it was.
void WriteOptionsSection(const std::string& path, const std::string& bytes);

// The defaults with the stored options of the file on top; problems in the stored form
// are returned in problems (the options concerned keep their defaults).
TDadeviModuleOptions LoadModuleOptions(const std::string& path, std::vector<std::string>* problems = nullptr);
