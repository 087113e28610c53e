// dadevi-notice CAPTION MESSAGE: shows one error box and ends when it is closed. The report
// run starts it when the program's own interface thread cannot show a box (busy, frozen, or
// lost in a fault), so that the user learns of the error at once.

#include "crash/prompts/report_message_box.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dadevi-notice CAPTION MESSAGE\n");
        return 2;
    }
    QApplication application(argc, argv);
    RunMessageBox(argv[1], argv[2], QMessageBox::Critical);
    return 0;
}
