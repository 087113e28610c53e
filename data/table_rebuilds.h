#pragma once

#include <cstdint>
#include <functional>

class Connection;

// Tables the suite derives from others, each rebuilt in one transaction: other
// programs reading them meanwhile see the old table or the new one, never a part of
// it, and a failure leaves them as they were.

// Rebuilds the per-milligram conversion table UIXGR from the per-gram one UIXGRAMA:
// one row per substance, same name and unit, a thousandth of the quantity rounded half
// away from zero to UIXGR's two decimals. An empty UIXGRAMA leaves UIXGR untouched.
// Returns the rows copied.
std::int64_t rebuildPerMilligramTable(Connection& connection);

// Reloads the excipients EXCIPIEN from the components of group 'EXC', in name order,
// without priorities; components without a name are left out. Names and codes longer
// than EXCIPIEN's columns are cut to them. `betweenRows` runs after every component.
// Returns the rows copied.
std::int64_t reloadExcipientTable(Connection& connection, const std::function<void()>& betweenRows);
