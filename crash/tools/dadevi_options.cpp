// dadevi-options FILE show|set NAME=VALUE...|built VERSION [NAME=VALUE...]: reads and writes
// the crash reporter's options stored in a built program file. "show" lists every option
// with its value (defaults for those not stored); "set" changes the named ones and keeps
// the others; "built", the build step right after the link, records the program's version
// and its link time (the file's time before the options are written) as well.

#include "crash/options/options_section.h"
#include "crash/options/options_text.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: dadevi-options FILE show\n"
                         "       dadevi-options FILE set NAME=VALUE...\n"
                         "       dadevi-options FILE built VERSION [NAME=VALUE...]\n");
    return 2;
}

bool isPassword(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return name.ends_with("password");
}

// The options travel inside the program file: whoever may read that file may read them.
void warnWhenOthersCanRead(const std::string& file, const std::vector<std::string>& passwords) {
    struct stat info {};
    if (passwords.empty() || stat(file.c_str(), &info) != 0 || (info.st_mode & S_IROTH) == 0) return;
    std::string names;
    for (const std::string& name : passwords)
        names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "dadevi-options: warning: %s stored in %s, which every user can read (mode %03o): "
                 "each of them can read the password. Give the program's users a group of their own "
                 "and take the others' rights away (chgrp GROUP FILE; chmod 0750 FILE), or use a "
                 "delivery that needs no password.\n",
                 names.c_str(), file.c_str(), static_cast<unsigned>(info.st_mode & 0777));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string file = argv[1];
    const std::string command = argv[2];
    try {
        std::vector<std::string> problems;
        TDadeviModuleOptions options = LoadModuleOptions(file, &problems);
        for (const std::string& problem : problems)
            std::fprintf(stderr, "dadevi-options: stored option ignored: %s\n", problem.c_str());
        if (command == "show" && argc == 3) {
            std::fputs(WriteOptionsText(options, true).c_str(), stdout);
            return 0;
        }
        int first = 3;
        if (command == "built" && argc >= 4) {
            struct stat info {};
            if (stat(file.c_str(), &info) != 0) throw std::runtime_error("cannot read the time of " + file);
            options.ProgramVersion = argv[3];
            options.BuildTime = info.st_mtime;
            first = 4;
        } else if (command != "set") {
            return usage();
        }
        std::vector<std::string> passwords;
        for (int i = first; i < argc; ++i) {
            const std::string assignment = argv[i];
            const std::size_t equals = assignment.find('=');
            std::string error = "expected NAME=VALUE, got " + assignment;
            if (equals != std::string::npos &&
                SetOption(options, assignment.substr(0, equals), assignment.substr(equals + 1), error)) {
                if (isPassword(assignment.substr(0, equals)) && equals + 1 < assignment.size())
                    passwords.push_back(assignment.substr(0, equals));
                continue;
            }
            std::fprintf(stderr, "dadevi-options: %s\n", error.c_str());
            return 1;
        }
        WriteOptionsSection(file, WriteOptionsText(options));
        warnWhenOthersCanRead(file, passwords);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dadevi-options: %s\n", error.what());
        return 1;
    }
}
