#pragma once

// The items of the general section that the program's windows tell: the active controls
// (4.1 to 4.4) and the display (5.8, 5.9).
//   crash/report/window_items.h: CollectWindowItems.

#include "crash/report/general_section.h"

// Fills the items from the application's widgets; leaves them as they are in a program
// without windows. Runs in the user-interface thread.
void CollectWindowItems(TDadeviGeneralValues& values);
