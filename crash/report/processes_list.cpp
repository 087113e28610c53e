/*
 * Lists running processes from /proc for the report. ListProcesses walks the numeric /proc
 * entries. readProcess parses each one's stat line and exe link into a TDadeviProcessInfo, using
 * PriorityClassName for the scheduling class. A process that cannot be parsed is left out, and the
 * list comes back sorted by process id.
 */
#include "crash/report/processes_list.h"

#include "crash/report/report_format.h"
#include "crash/report/system_items.h"

#include <algorithm>
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

namespace {

std::string readLink(const std::string& path) {
    char target[4096];
    // One byte is kept spare; readlink writes no terminator, so the returned length builds the
    // string. A failure (-1), as for processes without an exe link, gives an empty string.
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, length) : std::string();
}

// The version part of a versioned file name ("python3.11" gives "3.11", "libfoo.so.1.2" gives "1.2").
std::string versionOfName(const std::string& name) {
    // Takes everything after the first ".so.": "libfoo.so.1.2" gives "1.2", and a name without
    // ".so." gives an empty string.
    const std::size_t so = name.find(".so.");
    if (so != std::string::npos) return name.substr(so + 4);
    return {};
}

bool readProcess(pid_t pid, TDadeviProcessInfo& process) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::string stat = ReadTextFile(folder + "/stat");
    // Keeps the first line; with no newline, the min with npos keeps all of it.
    stat.resize(std::min(stat.size(), stat.find('\n')));
    // The command name is in parentheses and may itself hold spaces and parentheses.
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    process.ProcessId = pid;
    process.Description = stat.substr(open + 1, close - open - 1);
    std::vector<std::string> field;
    // Splits the rest on spaces; field 0 is the state.
    for (std::size_t at = stat.find_first_not_of(' ', close + 1); at != std::string::npos;) {
        const std::size_t end = stat.find(' ', at);
        field.push_back(stat.substr(at, end - at));
        at = end == std::string::npos ? end : stat.find_first_not_of(' ', end);
    }
    // After the name: state(0) ... nice(16) num_threads(17) ... rss(21) ... policy(38).
    if (field.size() < 22) return false;
    // stoi and stoull throw on a non-numeric field; ListProcesses catches that.
    const int nice = std::stoi(field[16]);
    // Without the policy field the process counts as SCHED_OTHER.
    const int policy = field.size() > 38 ? std::stoi(field[38]) : SCHED_OTHER;
    process.Priority = PriorityClassName(nice, policy);
    process.Threads = std::stoi(field[17]);
    // rss counts pages: 2500 pages × 4096 = 10,240,000 bytes.
    process.Memory = std::stoull(field[21]) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

    const std::string executable = readLink(folder + "/exe");
    if (!executable.empty()) {
        process.Name = FileNameOf(executable);
        process.Path = FolderOf(executable);
    } else {
        // Without an exe link the name is the command name from stat.
        process.Name = process.Description;
    }
    process.Version = versionOfName(process.Name);
    return true;
}

} // namespace

std::string PriorityClassName(int nice, int policy) {
    // FIFO and round-robin are Real-Time whatever the nice value; otherwise 15 to 19 is Low, 1 to
    // 14 Below-Normal, 0 Normal, -1 to -9 Above-Normal and -10 or less High.
    if (policy == SCHED_FIFO || policy == SCHED_RR) return "Real-Time";
    if (nice >= 15) return "Low";
    if (nice > 0) return "Below-Normal";
    if (nice == 0) return "Normal";
    if (nice > -10) return "Above-Normal";
    return "High";
}

std::vector<TDadeviProcessInfo> ListProcesses() {
    std::vector<TDadeviProcessInfo> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        // Only all-digit entries are processes; "self" and other names are skipped.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        TDadeviProcessInfo process;
        try {
            // An out-of-range number from stol is caught with the other exceptions.
            if (readProcess(static_cast<pid_t>(std::stol(name)), process))
                processes.push_back(std::move(process));
        } catch (const std::exception&) {
            // A process that ended while it was read leaves half a line: it is simply not listed.
        }
    }
    closedir(proc);
    // readdir returns entries in no set order, so the list is sorted by process id.
    std::sort(
        processes.begin(), processes.end(),
        [](const TDadeviProcessInfo& a, const TDadeviProcessInfo& b) { return a.ProcessId < b.ProcessId; });
    return processes;
}
