// "Copy to Clipboard" under a real X server (Xvfb, no clipboard manager): the copy is still
// there to paste after the program ended the way a fatal fault ends it, without tidying up.
#include "crash/dispatch/reporter_state.h"
#include "crash/run/report_outputs.h"
#include "crash/run/report_run_context.h"

#include <QApplication>
#include <array>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server of the test's own on a display it chooses; gone with the test.
class VirtualDisplay {
public:
    VirtualDisplay() {
        // A display number no other test of this machine is likely to take at the same time.
        for (int number = 300 + getpid() % 500; number < 900 && Display_.empty(); number += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(socket.c_str(), F_OK) == 0) continue;
            const std::string name = ":" + std::to_string(number);
            Server_ = fork();
            if (Server_ == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 100 && access(socket.c_str(), F_OK) != 0; ++wait)
                usleep(50000);
            if (access(socket.c_str(), F_OK) == 0) Display_ = name;
        }
    }
    ~VirtualDisplay() {
        if (Server_ > 0) {
            kill(Server_, SIGTERM);
            waitpid(Server_, nullptr, 0);
        }
    }
    const std::string& Name() const { return Display_; }

private:
    pid_t Server_ = -1;
    std::string Display_;
};

std::string pasted(const std::string& display) {
    const std::string command =
        "DISPLAY=" + display + " timeout 10 xclip -out -selection clipboard 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        for (std::size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            text.append(buffer.data(), got);
        pclose(pipe);
    }
    return text;
}

TEST(Clipboard, TheReportCopiedBeforeAFatalEndCanStillBePasted) {
    if (system("command -v Xvfb >/dev/null && command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb and xclip";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty());
    const std::string report = "Relatório de erro\r\nEDialogTest: Something broke\r\n";
    const pid_t program = fork();
    if (program == 0) {
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        int argc = 1;
        char name[] = "clipboard_test";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        TReportRun raised;
        TReportRunContext run(raised);
        run.Record.ReportText = report;
        Reporter().UserChoseClipboard = true;
        CopyReportToClipboard(run);
        _exit(1); // as the program ends after a fatal fault: no destructors, no hand-over
    }
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(pasted(display.Name()), report);
}

} // namespace
