#include "crash/dispatch/reporter_state.h"

// Created on first use and never freed, so it outlives static destructors.
TReporterState& Reporter() {
    static TReporterState* const state = new TReporterState;
    return *state;
}
