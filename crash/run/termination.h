#pragma once

// Ending or restarting the program after a report run.
//   crash/run/termination.h: RequestTermination, TerminationRequested, TerminateOrRestart,
//   RestartCommand, StartRestartedProgram.

#include "crash/options/module_options.h"

#include <string>
#include <vector>

// Marks the request for the rest of the process (an earlier request stays as it was) and
// sets TerminateChoice of the working options to the action.
void RequestTermination(TDadeviModuleOptionsEx& options, TDadeviFilterAction action);
bool TerminationRequested();

// Restart (choice 2) starts the program again; then, for both, the process ends at once
// with exit code 1, without finalisation.
[[noreturn]] void TerminateOrRestart(int terminateChoice);

// The program file and the command line the program was started with.
struct TRestartCommand {
    std::string ProgramFile;
    std::vector<std::string> Arguments; // argv, the first one included
    std::string Directory;              // the current directory at start-up
};
TRestartCommand RestartCommand();

// Starts the command in a new session, with the signals at their defaults, from the
// recorded directory, with the standard files and the environment of this process.
// False when it could not be started.
bool StartRestartedProgram(const TRestartCommand& command);
