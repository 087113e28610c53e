/*
 * Runs the program, user, computer, operating system and network collectors in turn, each filling
 * its own items of values.
 */
#include "crash/report/system_items.h"

void CollectSystemItems(TDadeviGeneralValues& values) {
    CollectProgramItems(values);
    CollectUserItems(values);
    CollectComputerItems(values);
    CollectOsItems(values);
    CollectNetworkItems(values);
}
