// Saves numbered reports to a log file one after another, for ever or COUNT of them, saying
// "writing N" on standard output before each save and "saved N" after it. The kill test
// ends it at random moments of a save; the concurrency test runs two at once.
#include "crash/log/log_rules.h"
#include "log_test_reports.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: log_writer_child LOGFILE FIRSTNUMBER [COUNT]\n");
        return 2;
    }
    const int first = std::atoi(argv[2]);
    const int count = argc == 4 ? std::atoi(argv[3]) : -1;
    for (int number = first; count < 0 || number < first + count; ++number) {
        std::printf("writing %d\n", number);
        std::fflush(stdout);
        std::string error;
        if (!SaveReportToLog(argv[1], TestReport(number), 100000, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("saved %d\n", number);
        std::fflush(stdout);
    }
    return 0;
}
