// dadevi-demo FAULT: raises one fault under the crash reporter and prints what the
// reporter's events receive, one record per line, fields separated by tabs:
//   FAULT     name, thread (the thread that raises the fault)
//   EVENT     kind (unhandled or handled), class, message, thread (the record's), runner
//             (the thread the handler runs in), address
//   STACK     index, kind, address, module, unit, class, procedure, line (the first 16
//             entries that are not hidden duplicates)
//   THREAD-EXIT code (a worker thread's exit code)
//   DIALOG    kind (box, classic, detailed, request), caption, text (the message), pages (of
//             the detailed dialog): a box or dialog of the reporter, answered at once when
//             nobody can see it (on the offscreen platform)
//   LOG       file, id (the report was saved in that log file under that ID)
//   RELEASED  (a release fault went on after the release)
//   END       (the program went on to its end)
// The statement that raises each fault is marked "fault-line: NAME" for the tests.

#include "crash/dispatch/events.h"
#include "crash/dispatch/exception_classes.h"
#include "crash/entry/exception_manager.h"
#include "crash/entry/reporting_application.h"
#include "crash/report/report_items.h"
#include "crash/run/run_options.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <barrier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

// An object of the leak faults: its constructor allocates two blocks of its own.
class TLeakedObject {
public:
    TLeakedObject();
    virtual ~TLeakedObject() = default;

private:
    void* First;
    void* Second;
};

namespace {

// Where leaked blocks are kept so that the compiler cannot drop their allocation.
void* volatile leakSink = nullptr;

// Hides a pointer's origin from the compiler, which would otherwise see through the faults.
template <typename T> T* opaque(T* pointer) {
    asm volatile("" : "+r"(pointer) : : "memory");
    return pointer;
}

std::string field(std::string value) {
    for (char& c : value)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return value;
}

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string hex(std::uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016lX", static_cast<unsigned long>(value));
    return text;
}

void announce(const char* fault) {
    printLine(std::string("FAULT\tname=") + fault + "\tthread=" + std::to_string(gettid()));
}

// Handlers of the eight-threads fault check that report runs never overlap.
std::atomic<int> runsInProgress{0};

void printRecord(const char* kind, TDadeviExceptionRecord& record) {
    if (++runsInProgress > 1) printLine("OVERLAP");
    printLine(std::string("EVENT\tkind=") + kind + "\tclass=" + field(record.ExceptionObject->ClassName) +
              "\tmessage=" + field(record.ExceptionObject->Message) +
              "\tthread=" + std::to_string(record.ThreadId) + "\trunner=" + std::to_string(gettid()) +
              "\taddress=" + hex(record.ExceptionAddress));
    const TDadeviStackList& stack = *record.CallStack;
    // The first entries a report shows: hidden duplicates (kind 0) are left out.
    int shown = 0;
    for (std::size_t i = 0; i < stack.size() && shown < 16; ++i) {
        const TDadeviStackEntry& entry = stack[i];
        if (entry.Kind == ekNothing) continue;
        ++shown;
        const std::string module =
            entry.Module ? entry.Module->FileName.substr(entry.Module->FileName.rfind('/') + 1) : "";
        printLine("STACK\tindex=" + std::to_string(i) + "\tkind=" + std::to_string(entry.Kind) +
                  "\taddress=" + hex(entry.Address) + "\tmodule=" + field(module) +
                  "\tunit=" + field(entry.Unit) + "\tclass=" + field(entry.ClassName) +
                  "\tprocedure=" + field(entry.Procedure) + "\tline=" + std::to_string(entry.Line));
    }
    usleep(20000); // long enough for an overlapping run to show itself
    --runsInProgress;
}

// The faults. Each is a function of its own, kept out of line so that it has its own frame.

[[gnu::noinline]] void RaiseUncaught() {
    throw std::runtime_error("Uncaught in the demo"); // fault-line: uncaught
}

[[gnu::noinline]] void RaiseCaught() {
    try {
        throw std::runtime_error("Caught by the demo"); // fault-line: caught
    } catch (const std::exception& error) {
        printLine(std::string("CAUGHT\tmessage=") + error.what());
    }
}

[[gnu::noinline]] void RaiseReportedByProgram() {
    try {
        throw std::logic_error("Reported by the demo itself"); // fault-line: manager-call
    } catch (const std::exception&) {
        ExceptionManager(nullptr, nullptr, 0, nullptr);
    }
}

[[gnu::noinline]] void RaiseAbortException() {
    throw EAbort();
}

[[gnu::noinline]] void RaiseSafeCallPrefixed() {
    throw std::runtime_error("[SafeCall Exception]: already reported once");
}

// A caught exception rethrown with nothing left to catch it.
[[gnu::noinline]] void RethrowUncaught() {
    try {
        throw std::runtime_error("Rethrown by the demo");
    } catch (...) {
        throw; // fault-line: rethrow-uncaught
    }
}

// A rethrow caught further out and handed to the reporter by the program.
[[gnu::noinline]] void RethrowCaughtAndReported() {
    try {
        try {
            throw std::logic_error("Rethrown and reported by the demo");
        } catch (...) {
            throw; // fault-line: rethrow-caught-manager
        }
    } catch (const std::exception&) {
        ExceptionManager(nullptr, nullptr, 0, nullptr);
    }
}

int* volatile nowhere = nullptr;
volatile int zero = 0;
volatile int sink = 0;
volatile bool keepRecursing = true;

[[gnu::noinline]] void WriteThroughNull() {
    *nowhere = 42; // fault-line: access-violation
}

[[gnu::noinline]] void DivideByZero() {
    sink = 1000 / zero; // fault-line: divide-by-zero
}

[[gnu::noinline]] void ExecuteIllegalInstruction() {
    __builtin_trap(); // fault-line: illegal-instruction
}

[[gnu::noinline]] void CallAbort() {
    std::abort(); // fault-line: abort
}

[[gnu::noinline]] int OverflowStack(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (!keepRecursing) return 0;
    return OverflowStack(depth + 1) + frame[0];
}

// The fault "caught-static" throws and catches in a static initialiser and a static
// destructor. They run outside main, so they look for the fault on the command line.
bool chosenOnCommandLine(const std::string& fault) {
    std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file) return false;
    char arguments[256] = {};
    const std::size_t size = std::fread(arguments, 1, sizeof arguments - 1, file);
    std::fclose(file);
    const std::size_t first = std::strlen(arguments) + 1;
    return first < size && fault == arguments + first;
}

[[gnu::noinline]] void ParseAWrongNumber(const char* when) {
    try {
        sink = std::stoi("not a number"); // fault-line: caught-static
    } catch (const std::invalid_argument&) {
        printLine(std::string("CAUGHT\twhen=") + when);
    }
}

struct CatchesAtStartAndEnd {
    const bool chosen = chosenOnCommandLine("caught-static");
    CatchesAtStartAndEnd() {
        if (chosen) ParseAWrongNumber("start");
    }
    ~CatchesAtStartAndEnd() {
        if (chosen) ParseAWrongNumber("end");
    }
} catchesAtStartAndEnd;

// Frees a block twice after a thread has run: the allocator then takes its lock for a free,
// finds the corruption and aborts with the lock held.
[[gnu::noinline]] void FreeTwice() {
    std::thread([] {}).join();
    void* volatile block = std::malloc(64 * 1024);
    std::free(block);
    std::free(block); // fault-line: heap-corruption
}

[[noreturn]] void ThrowAndCatchForEver() {
    for (;;) {
        try {
            throw std::runtime_error("Thrown and caught in a loop");
        } catch (const std::exception&) {
        }
    }
}

// Six threads throw and catch in a loop while another process sends four SIGABRTs. The
// main thread blocks the signal, so that it reaches the throwing threads, often inside the
// reporter's raise check.
[[noreturn]] void KilledFromOutside() {
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back(ThrowAndCatchForEver);
    sigset_t abort;
    sigemptyset(&abort);
    sigaddset(&abort, SIGABRT);
    pthread_sigmask(SIG_BLOCK, &abort, nullptr);
    if (fork() == 0) {
        const pid_t parent = getppid();
        const timespec pause{0, 50'000'000};
        for (int i = 0; i < 4; ++i) {
            nanosleep(&pause, nullptr);
            kill(parent, SIGABRT);
        }
        _exit(0);
    }
    for (;;)
        pause();
}

// Four threads that block every real-time signal, so that no pause request reaches them,
// while the main thread raises an uncaught exception.
void UncaughtBesideThreadsThatCannotBePaused() {
    std::barrier ready(5);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            sigset_t realTime;
            sigemptyset(&realTime);
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                sigaddset(&realTime, signal);
            pthread_sigmask(SIG_BLOCK, &realTime, nullptr);
            ready.arrive_and_wait();
            while (!done.load())
                usleep(1000);
        });
    ready.arrive_and_wait();
    RaiseUncaught();
}

// A thread that holds standard output's lock most of the time, while the main thread raises
// an uncaught exception whose handler prints: when the run holds that thread, the handler
// waits for the lock until the thread is let go.
void UncaughtBesideAThreadOwningStandardOutput() {
    std::barrier ready(2);
    std::thread([&] {
        bool first = true;
        for (;;) {
            flockfile(stdout);
            if (first) ready.arrive_and_wait();
            first = false;
            usleep(20000);
            funlockfile(stdout);
            usleep(100);
        }
    }).detach();
    ready.arrive_and_wait();
    RaiseUncaught();
}

// A worker thread started through pthread_create, so that its exit code can be read.
int runInThread(void (*body)()) {
    pthread_t thread;
    void* exitCode = nullptr;
    if (pthread_create(
            &thread, nullptr,
            [](void* argument) -> void* {
                reinterpret_cast<void (*)()>(argument)();
                return nullptr;
            },
            reinterpret_cast<void*>(body)) != 0)
        return -1;
    pthread_join(thread, &exitCode);
    printLine("THREAD-EXIT\tcode=" + std::to_string(reinterpret_cast<std::intptr_t>(exitCode)));
    return static_cast<int>(reinterpret_cast<std::intptr_t>(exitCode));
}

void uncaughtInThread() {
    announce("uncaught-thread");
    RaiseUncaught();
}

void overflowInThread() {
    announce("stack-overflow-thread");
    OverflowStack(0);
}

// An object whose event handler throws while the event loop runs.
class ThrowingReceiver : public QObject {
protected:
    void customEvent(QEvent*) override {
        throw std::runtime_error("Thrown by an event handler"); // fault-line: qt-handler
    }
};

void clickChild(QWidget& window, const char* name) {
    if (auto* button = window.findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

// Nobody sees a box or a dialog on the offscreen platform: it is read out and closed as
// its OK or close button would.
void answerMessageBox() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        printLine("DIALOG\tkind=box\tcaption=" + field(box->windowTitle().toStdString()) +
                  "\ttext=" + field(box->text().toStdString()));
        box->button(QMessageBox::Ok)->click();
    } else if (modal && modal->objectName() == "DL_MS_DIALOG") {
        const auto* message = modal->findChild<QLabel*>("ExceptionMessage");
        printLine("DIALOG\tkind=classic\tcaption=" + field(modal->windowTitle().toStdString()) +
                  "\ttext=" + field(message ? message->text().toStdString() : ""));
        clickChild(*modal, "CloseButton");
    } else if (modal && modal->objectName() == "DL_DIALOG") {
        std::string pages;
        if (const auto* tabs = modal->findChild<QTabWidget*>("Pages"))
            for (int i = 0; i < tabs->count(); ++i)
                pages += (i ? "," : "") + tabs->tabText(i).toStdString();
        printLine("DIALOG\tkind=detailed\tcaption=" + field(modal->windowTitle().toStdString()) +
                  "\ttext=\tpages=" + field(pages));
        clickChild(*modal, "OkButton");
    } else if (modal && modal->objectName() == "DL_REQUEST") {
        printLine("DIALOG\tkind=request\tcaption=" + field(modal->windowTitle().toStdString()) + "\ttext=");
        clickChild(*modal, "OkButton");
    }
}

void answerMessageBoxes(QTimer& timer) {
    QObject::connect(&timer, &QTimer::timeout, &answerMessageBox);
    timer.start(20);
}

int raiseInEventHandler(int argc, char** argv) {
    ReportingApplication application(argc, argv);
    QTimer answerer;
    if (QGuiApplication::platformName() == "offscreen") answerMessageBoxes(answerer);
    ThrowingReceiver receiver;
    announce("qt-handler");
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTimer::singleShot(300, &application, &QCoreApplication::quit);
    return application.exec();
}

// A timer of the program that writes through null as soon as a box of the reporter shows.
[[gnu::noinline]] void WriteThroughNullWhileABoxShows() {
    if (QApplication::activeModalWidget()) *nowhere = 42; // fault-line: fault-during-dialog
}

// An exception raised in the interface thread (or in a thread of its own) is reported
// with a box, and the program faults while the box is up: two reports, then the end.
int faultWhileTheBoxShows(int argc, char** argv, bool raiseInAThread) {
    ReportingApplication application(argc, argv);
    QTimer faulty;
    QObject::connect(&faulty, &QTimer::timeout, &WriteThroughNullWhileABoxShows);
    faulty.start(50);
    ThrowingReceiver receiver;
    if (raiseInAThread) {
        std::thread(uncaughtInThread).detach();
    } else {
        announce("fault-during-dialog");
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    }
    QTimer::singleShot(5000, &application, &QCoreApplication::quit);
    return application.exec();
}

// A slot of the program throws once while a box of the reporter shows; the boxes are
// answered from then on. The framework's handler shows that exception in a box of its own.
int throwWhileTheBoxShows(int argc, char** argv, bool raiseInAThread) {
    ReportingApplication application(argc, argv);
    // The boxes are its only windows: closing them must not end it before the run is over.
    application.setQuitOnLastWindowClosed(false);
    bool thrown = false;
    QTimer thrower;
    QObject::connect(&thrower, &QTimer::timeout, [&thrown] {
        if (thrown || !QApplication::activeModalWidget()) return;
        thrown = true;
        throw std::runtime_error("Thrown while the box shows"); // fault-line: throw-during-dialog
    });
    thrower.start(20);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&thrown] {
        if (thrown) answerMessageBox();
    });
    answerer.start(20);
    ThrowingReceiver receiver;
    if (raiseInAThread) {
        std::thread(uncaughtInThread).detach();
    } else {
        announce("throw-during-dialog");
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    }
    QTimer::singleShot(1500, &application, &QCoreApplication::quit);
    return application.exec();
}

// A framework thread whose run throws: caught only by the framework's own thread wrapper.
class ThrowingThread : public QThread {
protected:
    void run() override {
        announce("framework-thread");
        RaiseUncaught();
    }
};

int raiseInFrameworkThread() {
    ThrowingThread thread;
    thread.start();
    thread.wait();
    return 0;
}

void eightThreads() {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&start] {
            announce("eight-threads");
            start.arrive_and_wait();
            RaiseUncaught();
        });
    for (std::thread& thread : threads)
        thread.join();
}

const std::set<std::string> kPlainFaults = {"access-violation", "divide-by-zero", "uncaught-main"};

bool underADisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string_view(platform) == "offscreen") return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The leak faults: their blocks stay allocated to the end of the process, where the leak
// catcher reports them when LeakFlags asks for it; the release faults go on afterwards.

[[gnu::noinline]] void LeakThreeDataBlocks() {
    for (int i = 0; i < 3; ++i)
        leakSink = std::malloc(12); // fault-line: leak-data
}

[[gnu::noinline]] void LeakAnObject() {
    leakSink = new TLeakedObject(); // fault-line: leak-object
}

[[gnu::noinline]] void LeakManyBlocks() {
    for (int i = 0; i < 2000; ++i)
        leakSink = std::malloc(8); // fault-line: leak-many
}

// Only Qt's own code (no source lines here) allocates the bytes' room: a leak that cannot be
// placed in code with source information.
[[gnu::noinline]] void LeakWithoutSourceLines() {
    alignas(QByteArray) static unsigned char storage[sizeof(QByteArray)];
    new (storage) QByteArray(100, 'x'); // never destroyed
}

[[gnu::noinline]] void OverrunABlock() {
    char* block = opaque(static_cast<char*>(std::malloc(16)));
    const volatile std::size_t end = 16;
    block[end] = 'x';
    std::free(opaque(block)); // fault-line: overrun
    printLine("RELEASED");
}

[[gnu::noinline]] void ReleaseABlockTwice() {
    void* block = std::malloc(24);
    void* again = opaque(block);
    std::free(block);
    std::free(again); // fault-line: double-free
    printLine("RELEASED");
}

// Leaks on a coroutine's stack, whose top lies right below a page nobody may read.
ucontext_t mainContext, coroutineContext;
[[gnu::noinline]] void LeakOnACoroutine() {
    leakSink = std::malloc(48); // fault-line: leak-coroutine
}
void LeakOnAnotherStack() {
    constexpr std::size_t kStack = 64 * 1024, kPage = 4096;
    auto* stack = static_cast<char*>(
        mmap(nullptr, kStack + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(stack + kStack, kPage, PROT_NONE);
    getcontext(&coroutineContext);
    coroutineContext.uc_stack = {.ss_sp = stack, .ss_flags = 0, .ss_size = kStack};
    coroutineContext.uc_link = &mainContext;
    makecontext(&coroutineContext, LeakOnACoroutine, 0);
    swapcontext(&mainContext, &coroutineContext);
}

[[gnu::noinline]] void LeakFromRealloc() {
    leakSink = std::realloc(nullptr, 64); // fault-line: leak-realloc
}

[[gnu::noinline]] void LeakAnOpenFile() {
    leakSink = std::fopen("/dev/null", "r"); // fault-line: leak-fopen
}

// The parent leaks one block, a child of fork another and ends with exit().
[[gnu::noinline]] void LeakInAForkChild() {
    leakSink = std::malloc(40); // fault-line: leak-fork-parent
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        leakSink = std::malloc(24); // fault-line: leak-fork-child
        std::exit(0);
    }
    waitpid(child, nullptr, 0);
}

// A worker still writes to and reallocates its blocks while the process ends.
[[noreturn, gnu::noinline]] void KeepUsingLeakedBlocks(std::barrier<>& ready) {
    constexpr std::size_t kBig = 1 << 20;
    auto* volatile big = static_cast<char*>(std::malloc(kBig)); // fault-line: leak-thread-at-exit
    void* small = std::malloc(16);
    ready.arrive_and_wait();
    for (std::size_t round = 0;; ++round) {
        for (std::size_t i = 0; i < kBig; i += 4096)
            big[i] = static_cast<char>(round);
        small = std::realloc(small, 16 + round % 64);
        leakSink = small;
    }
}
void LeakBesideARunningThread() {
    static std::barrier ready(2); // the worker outlives this call
    std::thread(KeepUsingLeakedBlocks, std::ref(ready)).detach();
    ready.arrive_and_wait();
}

// Allocates, fills and releases 4 MB 256 times; prints the peak resident size.
[[gnu::noinline]] void ReleaseBigBlocks() {
    constexpr std::size_t kBlock = 4 << 20;
    for (int i = 0; i < 256; ++i) {
        char* block = opaque(static_cast<char*>(std::malloc(kBlock)));
        std::memset(block, i, kBlock);
        std::free(opaque(block));
    }
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            printLine("PEAK\tkb=" + std::to_string(std::atol(line + 6)));
    if (status) std::fclose(status);
}

} // namespace

[[gnu::noinline]] TLeakedObject::TLeakedObject() : First(std::malloc(20)), Second(std::malloc(30)) {}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dadevi-demo FAULT\n");
        return 2;
    }
    const std::string fault = argv[1];
    DadeviGlobalHandlers.ExceptionNotify = [](TDadeviExceptionRecord& record, bool&) {
        printRecord("unhandled", record);
    };
    DadeviGlobalHandlers.HandledExceptionNotify = [](TDadeviExceptionRecord& record, bool&) {
        printRecord("handled", record);
    };
    DadeviGlobalHandlers.ExceptionActionNotify = [](TDadeviExceptionRecord& record, TDadeviActionCode action,
                                                    bool&) {
        if (action == atSavedLog && record.CurrentModuleOptions)
            printLine("LOG\tfile=" + RunLogFileName(*record.CurrentModuleOptions) + "\tid=" +
                      ReadItem(record.ReportText, GeneralItemName(giId, record.CurrentModuleOptions->Texts))
                          .value_or(""));
    };

    const std::map<std::string, std::function<int()>> faults = {
        {"uncaught-main",
         [] {
             announce("uncaught-main");
             RaiseUncaught();
             return 0;
         }},
        {"uncaught-thread",
         [] {
             runInThread(uncaughtInThread);
             return 0;
         }},
        {"qt-handler", [argc, argv] { return raiseInEventHandler(argc, argv); }},
        {"caught",
         [] {
             announce("caught");
             RaiseCaught();
             return 0;
         }},
        {"manager-call",
         [] {
             announce("manager-call");
             RaiseReportedByProgram();
             return 0;
         }},
        {"access-violation",
         [] {
             announce("access-violation");
             WriteThroughNull();
             return 0;
         }},
        {"divide-by-zero",
         [] {
             announce("divide-by-zero");
             DivideByZero();
             return 0;
         }},
        {"illegal-instruction",
         [] {
             announce("illegal-instruction");
             ExecuteIllegalInstruction();
             return 0;
         }},
        {"abort",
         [] {
             announce("abort");
             CallAbort();
             return 0;
         }},
        {"stack-overflow",
         [] {
             announce("stack-overflow");
             return OverflowStack(0);
         }},
        {"stack-overflow-thread",
         [] {
             runInThread(overflowInThread);
             return 0;
         }},
        {"in-event-handler",
         [] {
             DadeviGlobalHandlers.ExceptionNotify = [](TDadeviExceptionRecord& record, bool&) {
                 printRecord("unhandled", record);
                 printLine("HANDLER-THROWS");
                 throw std::runtime_error("Thrown by the reporter's event handler");
             };
             announce("in-event-handler");
             RaiseUncaught();
             return 0;
         }},
        {"fault-in-event-handler",
         [] {
             DadeviGlobalHandlers.ExceptionNotify = [](TDadeviExceptionRecord& record, bool&) {
                 printRecord("unhandled", record);
                 printLine("HANDLER-FAULTS");
                 WriteThroughNull();
             };
             announce("fault-in-event-handler");
             RaiseUncaught();
             return 0;
         }},
        {"eight-threads",
         [] {
             eightThreads();
             return 0;
         }},
        {"framework-thread", [] { return raiseInFrameworkThread(); }},
        {"eabort",
         [] {
             announce("eabort");
             RaiseAbortException();
             return 0;
         }},
        {"rethrow-uncaught",
         [] {
             announce("rethrow-uncaught");
             RethrowUncaught();
             return 0;
         }},
        {"rethrow-caught-manager",
         [] {
             announce("rethrow-caught-manager");
             RethrowCaughtAndReported();
             return 0;
         }},
        {"heap-corruption",
         [] {
             announce("heap-corruption");
             FreeTwice();
             return 0;
         }},
        {"killed-from-outside",
         [] {
             announce("killed-from-outside");
             KilledFromOutside();
             return 0;
         }},
        {"threads-block-pausing",
         [] {
             announce("threads-block-pausing");
             UncaughtBesideThreadsThatCannotBePaused();
             return 0;
         }},
        {"held-thread-owns-stdout",
         [] {
             announce("held-thread-owns-stdout");
             UncaughtBesideAThreadOwningStandardOutput();
             return 0;
         }},
        {"fault-during-dialog", [argc, argv] { return faultWhileTheBoxShows(argc, argv, false); }},
        {"fault-during-dialog-of-thread", [argc, argv] { return faultWhileTheBoxShows(argc, argv, true); }},
        {"throw-during-dialog", [argc, argv] { return throwWhileTheBoxShows(argc, argv, false); }},
        {"throw-during-dialog-of-thread", [argc, argv] { return throwWhileTheBoxShows(argc, argv, true); }},
        {"caught-static",
         [] {
             announce("caught-static");
             return 0;
         }},
        {"safecall-prefixed",
         [] {
             announce("safecall-prefixed");
             RaiseSafeCallPrefixed();
             return 0;
         }},
        {"leak-data",
         [] {
             announce("leak-data");
             LeakThreeDataBlocks();
             return 0;
         }},
        {"leak-object",
         [] {
             announce("leak-object");
             LeakAnObject();
             return 0;
         }},
        {"leak-many",
         [] {
             announce("leak-many");
             LeakManyBlocks();
             return 0;
         }},
        {"leak-without-source",
         [] {
             announce("leak-without-source");
             LeakWithoutSourceLines();
             return 0;
         }},
        {"overrun",
         [] {
             announce("overrun");
             OverrunABlock();
             return 0;
         }},
        {"double-free",
         [] {
             announce("double-free");
             ReleaseABlockTwice();
             return 0;
         }},
        {"leak-coroutine",
         [] {
             announce("leak-coroutine");
             LeakOnAnotherStack();
             return 0;
         }},
        {"leak-realloc",
         [] {
             announce("leak-realloc");
             LeakFromRealloc();
             return 0;
         }},
        {"leak-fopen",
         [] {
             announce("leak-fopen");
             LeakAnOpenFile();
             return 0;
         }},
        {"leak-fork-child",
         [] {
             announce("leak-fork-child");
             LeakInAForkChild();
             return 0;
         }},
        {"leak-thread-at-exit",
         [] {
             announce("leak-thread-at-exit");
             LeakBesideARunningThread();
             return 0;
         }},
        {"release-cycle",
         [] {
             announce("release-cycle");
             ReleaseBigBlocks();
             return 0;
         }},
    };
    const auto chosen = faults.find(fault);
    if (chosen == faults.end()) {
        std::fprintf(stderr, "dadevi-demo: unknown fault %s\n", fault.c_str());
        return 2;
    }
    // Under a display (not the offscreen platform of the tests) the plain faults happen in a
    // windowed program, so that the reporter's dialog shows for them.
    std::unique_ptr<ReportingApplication> windowed;
    if (kPlainFaults.contains(fault) && underADisplay())
        windowed = std::make_unique<ReportingApplication>(argc, argv);
    const int result = chosen->second();
    printLine("END");
    return result;
}
