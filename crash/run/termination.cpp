/*
 * Ends the process after a run. RequestTermination records the first action asked for, both in the
 * reporter state and in TerminateChoice. TerminateOrRestart waits for background deliveries,
 * flushes stdout and stderr, and for faRestart spawns the program again from its recorded file,
 * its /proc cmdline and its start directory. Then it calls _exit(1).
 */
#include "crash/run/termination.h"

#include "crash/run/report_outputs.h"

#include "crash/dispatch/reporter_state.h"
#include "crash/report/system_items.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace {

// Standard output and error may hold the last lines the program wrote.
void flushStandardFiles() {
    for (FILE* file : {stdout, stderr})
        if (ftrylockfile(file) == 0) {
            fflush_unlocked(file);
            funlockfile(file);
        }
}

} // namespace

void RequestTermination(TDadeviModuleOptionsEx& options, TDadeviFilterAction action) {
    TReporterState& state = Reporter();
    // Only the first real request counts; faNone never marks termination.
    if (state.TerminationRequested || action == faNone) return;
    state.TerminationRequested = true;
    options.TerminateChoice = action;
}

bool TerminationRequested() {
    return Reporter().TerminationRequested;
}

TRestartCommand RestartCommand() {
    TRestartCommand command;
    command.ProgramFile = Reporter().ProgramFile;
    command.Directory = Reporter().StartDirectory;
    const std::string line = ReadTextFile("/proc/self/cmdline");
    // The arguments are NUL-separated: "prog\0-x\0" gives "prog" (at 0, end 4), then "-x" (at 5,
    // end 7), and at 8 the loop ends. A last piece without a NUL runs to the end of the string.
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = line.find('\0', at);
        command.Arguments.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return command;
}

bool StartRestartedProgram(const TRestartCommand& command) {
    if (command.ProgramFile.empty() || command.Arguments.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& argument : command.Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // SIGKILL and SIGSTOP are left out because their action cannot be changed.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!command.Directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.Directory.c_str());
    pid_t child = 0;
    const int result =
        posix_spawn(&child, command.ProgramFile.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Only the spawn's own result counts; the child is not waited for.
    return result == 0;
}

void TerminateOrRestart(int terminateChoice) {
    WaitForBackgroundDeliveries();
    flushStandardFiles();
    if (terminateChoice == faRestart) {
        // The new program inherits this thread's priority: the program's own, not the
        // report thread's raised one.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                    getpriority(PRIO_PROCESS, static_cast<id_t>(Reporter().MainThreadId)));
        if (!StartRestartedProgram(RestartCommand()))
            std::fprintf(stderr, "dadevi: the program could not be started again\n");
    }
    // Flushes again so the failure message written above is out before _exit, which flushes
    // nothing.
    flushStandardFiles();
    _exit(1);
}
