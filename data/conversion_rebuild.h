#pragma once

#include <cstdint>

class Connection;

// Rebuilds the per-milligram conversion table UIXGR from the per-gram one UIXGRAMA:
// one row per substance, same name and unit, a thousandth of the quantity rounded half
// away from zero to UIXGR's two decimals. It runs in one transaction: other programs
// of the suite reading UIXGR meanwhile see the old table or the new one, never a part
// of it, and a failure leaves it as it was. An empty UIXGRAMA leaves UIXGR untouched.
// Returns the rows copied.
std::int64_t rebuildPerMilligramTable(Connection& connection);
