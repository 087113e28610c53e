#pragma once

// The stored form of the options: one "Name=Value" line per option that differs from its
// default, so that absent options keep their defaults.
//   crash/options/options_text.h: WriteOptionsText, ReadOptionsText, SetOption.
// Names are those of the options table; filters are "Filter.N.Field" (N from 0, fields
// Active, ExceptionClassName, CustomMessage, ExceptionKind, DialogOverride, Handler,
// Action) and texts "Text.N" (0 to 157). Backslash, CR and LF in values are escaped.

#include "crash/options/module_options.h"

#include <string>
#include <string_view>
#include <vector>

// allOptions: every option, also those at their default (for showing them).
std::string WriteOptionsText(const TDadeviModuleOptions& options, bool allOptions = false);

// Sets one option from its text value; false with a reason in error when the name is
// unknown or the value invalid.
bool SetOption(TDadeviModuleOptions& options, std::string_view name, std::string_view value,
               std::string& error);

// Applies every line of a stored form on top of what options hold; lines that cannot be
// applied are skipped and their reasons returned.
std::vector<std::string> ReadOptionsText(std::string_view text, TDadeviModuleOptions& options);
