// The reporter's dialogs raised from a key press and from a click in a real widget, under a
// real X server without a window manager (Xvfb, started here on a free display): the screen
// at the dialog's place, read back from the server by this process, shows the dialog; and a
// dialog that Qt paints but the display does not show is noticed and the message box shows.
#include "child_process.h"
#include "peer_process.h"
#include "temporary_home.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts a program with its standard output and error in files; killed when dropped.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                   const std::filesystem::path& errors)
        : Output_(output), Errors_(errors) {
        Pid_ = fork();
        if (Pid_ == 0) {
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            ExecProgram(arguments);
        }
    }
    ~RunningProgram() {
        if (Pid_ <= 0) return;
        kill(Pid_, SIGKILL);
        waitpid(Pid_, nullptr, 0);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t Pid() const { return Pid_; }
    bool Printed(const std::string& text, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (readFile(Output_).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    std::string Errors() const { return readFile(Errors_); }

private:
    std::filesystem::path Output_;
    std::filesystem::path Errors_;
    pid_t Pid_ = -1;
};

// Xvfb on a display number nobody uses, for the whole test program; no window manager.
class XServer : public testing::Environment {
public:
    void SetUp() override {
        for (int number = 90; number < 190 && Display_.empty(); ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (exists(socket) || exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            const std::string display = ":" + std::to_string(number);
            Server_ = std::make_unique<TPeerProcess>(
                std::vector<std::string>{"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                false);
            // Up once its socket is there; gone when another server took the number meanwhile.
            for (int i = 0; i < 200 && Display_.empty(); ++i) {
                if (exists(socket)) Display_ = display;
                if (waitpid(Server_->Pid(), nullptr, WNOHANG) == Server_->Pid()) break;
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_FALSE(Display_.empty()) << "no Xvfb could start";
        std::this_thread::sleep_for(300ms); // accepting clients, not only listening
        setenv("DISPLAY", Display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override { Server_.reset(); }

private:
    std::string Display_;
    std::unique_ptr<TPeerProcess> Server_;
};

testing::Environment* const kXServer = testing::AddGlobalTestEnvironment(new XServer);

// This process's own connection to the display, to read the screen back.
QScreen& display() {
    static int argc = 1;
    static char name[] = "dialog_paint_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return *QGuiApplication::primaryScreen();
}

std::string command(const std::vector<std::string>& arguments) {
    return RunChild(arguments, std::chrono::seconds(10)).Output;
}

struct ShownWindow {
    std::string Title;
    QRect Place;
};

// The program's visible top-level windows but the one it faults in.
std::vector<ShownWindow> windowsOf(pid_t pid) {
    std::vector<ShownWindow> windows;
    std::istringstream ids(command({"/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(pid), "--name", "."}));
    for (std::string id; std::getline(ids, id);) {
        std::string title = command({"/usr/bin/xdotool", "getwindowname", id});
        if (!title.empty() && title.back() == '\n') title.pop_back();
        if (title == "Paint target") continue;
        QRect place;
        std::istringstream info(command({"/usr/bin/xwininfo", "-id", id}));
        for (std::string line; std::getline(info, line);) {
            const auto value = [&line](const char* label) {
                const std::size_t at = line.find(label);
                return at == std::string::npos ? -1 : std::stoi(line.substr(at + std::strlen(label)));
            };
            if (int v = value("Absolute upper-left X:"); v >= 0) place.moveLeft(v);
            if (int v = value("Absolute upper-left Y:"); v >= 0) place.moveTop(v);
            if (int v = value("Width:"); v >= 0) place.setWidth(v);
            if (int v = value("Height:"); v >= 0) place.setHeight(v);
        }
        windows.push_back({title, place});
    }
    return windows;
}

std::optional<ShownWindow> waitForWindow(pid_t pid, const std::string& title, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const ShownWindow& window : windowsOf(pid))
            if (window.Title == title) return window;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// How many colours the screen shows at the window's place, once its paint had time to land
// (a window left unpainted is one colour: black, or what lay there before). Read as one GetImage
// of the root window, which is what the display shows: `xwd -root` shows these dialogs black on a
// display without a window manager while that same read, at the same moment, finds them painted.
int coloursOnScreen(const QRect& place) {
    std::this_thread::sleep_for(500ms);
    const QImage shot =
        display().grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    return static_cast<int>(colours.size());
}

struct PaintCase {
    std::string Name;
    std::vector<std::string> Options;
    std::string Title; // "" for the program's name
    QSize Size;        // empty when the text decides
    bool Click;
};

void PrintTo(const PaintCase& paintCase, std::ostream* out) {
    *out << paintCase.Name;
}

const std::vector<PaintCase> kPaintCases = {
    {"ClassicFromKey", {"DialogKind=2"}, "", {419, 0}, false},
    {"ClassicFromClick", {"DialogKind=2"}, "", {419, 0}, true},
    // Opened expanded, as after the classic dialog's link.
    {"DetailedFromKey", {"DialogKind=3", "DialogFlags=415"}, "Error occurred", {745, 468}, false},
    {"DetailedFromClick", {"DialogKind=3", "DialogFlags=415"}, "Error occurred", {745, 468}, true},
    {"MessageBoxFromKey", {"DialogKind=1"}, "Error occurred", {}, false},
    {"MessageBoxFromClick", {"DialogKind=1"}, "Error occurred", {}, true},
};

// A copy of the program per test, with its options and log file in a folder of its own.
class DialogPaintTest : public testing::Test {
protected:
    void SetUp() override {
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        folder_ = std::filesystem::temp_directory_path() /
                  ("dialog_paint-" + std::to_string(getpid()) + "-" + test);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        program_ = (folder_ / "dialog_paint_child").string();
        std::filesystem::copy_file(DIALOG_PAINT_CHILD, program_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Once per test: storing options rewrites the whole program file, slow under the sanitizers.
    void setOptions(std::vector<std::string> assignments) {
        assignments.push_back("LogLocation=" + (folder_ / "reports.dlf").string());
        std::vector<std::string> arguments = {DADEVI_OPTIONS, program_, "set"};
        arguments.insert(arguments.end(), assignments.begin(), assignments.end());
        ASSERT_EQ(RunChild(arguments, std::chrono::seconds(180)).ExitCode, 0);
    }

    std::unique_ptr<RunningProgram> start(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {program_};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto running = std::make_unique<RunningProgram>(command, folder_ / "output", folder_ / "errors");
        EXPECT_TRUE(running->Printed("READY", 20s)) << running->Errors();
        return running;
    }
    // A real key press or click in the faulting widget, as the user makes it.
    static void fault(bool click) {
        command({"/usr/bin/xdotool", "mousemove", "170", "120"});
        if (click)
            command({"/usr/bin/xdotool", "click", "1"});
        else
            command({"/usr/bin/xdotool", "key", "x"});
    }

    std::filesystem::path folder_;
    std::string program_;
};

class DialogPaintCases : public DialogPaintTest, public testing::WithParamInterface<PaintCase> {};

TEST_P(DialogPaintCases, TheDialogRaisedFromUserInputIsOnTheScreen) {
    const PaintCase& paintCase = GetParam();
    setOptions(paintCase.Options);
    const auto program = start();
    fault(paintCase.Click);
    const std::string title = paintCase.Title.empty() ? "dialog_paint_child" : paintCase.Title;
    const std::optional<ShownWindow> dialog = waitForWindow(program->Pid(), title, 30s);
    ASSERT_TRUE(dialog.has_value()) << "no window \"" << title << "\"\n" << program->Errors();
    if (paintCase.Size.width() > 0) {
        EXPECT_EQ(dialog->Place.width(), paintCase.Size.width());
    }
    if (paintCase.Size.height() > 0) {
        EXPECT_EQ(dialog->Place.height(), paintCase.Size.height());
    }
    EXPECT_GE(coloursOnScreen(dialog->Place), 8) << title << " is not drawn on the screen";
    EXPECT_EQ(program->Errors().find("Cannot show the DialogBox window."), std::string::npos)
        << program->Errors();
    // The keyboard is the dialog's: Escape ends it as its close box would.
    command({"/usr/bin/xdotool", "key", "Escape"});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!windowsOf(program->Pid()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    for (const ShownWindow& left : windowsOf(program->Pid()))
        ADD_FAILURE() << title << " did not end with Escape: \"" << left.Title << "\" is up";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPaintCases, testing::ValuesIn(kPaintCases),
                         [](const testing::TestParamInfo<PaintCase>& info) { return info.param.Name; });

TEST_F(DialogPaintTest, ADialogPaintedOnlyIntoItsBufferIsNotShownAndTheMessageBoxShowsInstead) {
    setOptions({"DialogKind=2"});
    const auto program = start({"off-screen"});
    fault(false);
    const std::optional<ShownWindow> box = waitForWindow(program->Pid(), "Error occurred", 30s);
    ASSERT_TRUE(box.has_value()) << "the message box did not replace the dialog\n" << program->Errors();
    EXPECT_GE(coloursOnScreen(box->Place), 8);
    EXPECT_NE(program->Errors().find("Cannot show the DialogBox window."), std::string::npos)
        << program->Errors();
}

} // namespace
