#pragma once

// Where the log file of reports lives.
//   crash/log/log_file_name.h: LogFileName, SafeFileNamePart.

#include "crash/report/report_settings.h"

#include <string>
#include <string_view>

// LogLocation ending in ".dlf" (any case) is the file itself; another LogLocation is its
// folder; empty means the folder "DadeviLog" in the user's home ($HOME), or the program's
// folder without a home. The file is named after the module with the extension ".dlf", and
// with LogFlags member 3 "_" and the computer name come before the extension.
std::string LogFileName(const TDadeviReportSettings& settings, std::string_view modulePath,
                        std::string_view computerName);

// Characters that a file name cannot hold (on either system) become "_".
std::string SafeFileNamePart(std::string_view text);

// The file name with its extension replaced (or added).
std::string ChangeFileExtension(std::string_view fileName, std::string_view extension);
