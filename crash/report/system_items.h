#pragma once

// The machine's items of the general section, read from Linux: each is the counterpart of
// the Windows item with the same line layout, and an item whose source fails stays empty.
//   crash/report/system_items.h: CollectSystemItems and one collector per group.

#include "crash/report/general_section.h"

#include <string>
#include <vector>

// 1.2 and 1.4: the program file's name and the command line's parameters.
void CollectProgramItems(TDadeviGeneralValues& values);
// 3.1, 3.2, 3.4, 3.5: logon name, the account's full name, $ORGANIZATION, capabilities.
void CollectUserItems(TDadeviGeneralValues& values);
// 5.1 to 5.11 (5.8 and 5.9 from the framebuffer when no window system answers).
void CollectComputerItems(TDadeviGeneralValues& values);
// 6.1 to 6.5: distribution, kernel release and version, locale and its character set.
void CollectOsItems(TDadeviGeneralValues& values);
// 7.1 to 7.6: IPv4 adapters other than loopback.
void CollectNetworkItems(TDadeviGeneralValues& values);

// All of the above.
void CollectSystemItems(TDadeviGeneralValues& values);

// The parameters as item 1.4 writes them: each in double quotes, separated by one space.
std::string QuoteParameters(const std::vector<std::string>& parameters);

// One line per capability the process holds: the name padded to 31 characters and " - ON"
// when it is in effect, else " - OFF". permitted and effective are the masks of
// /proc/self/status.
std::string CapabilityLines(unsigned long long permitted, unsigned long long effective);

// Reads a whole small file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
