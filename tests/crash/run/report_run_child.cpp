// The program that the report run tests start, with the reporter built in. One line per
// record on standard output, fields separated by tabs:
//   report_run_child reports N   raises N exceptions, each reported by the program itself
//                                (REPORTED i); a custom data line "Run=i" goes with each
//   report_run_child restart ARG... starts (START pid, cwd, args); the first start in a folder
//                                raises an exception whose filter asks for a restart
//   report_run_child freeze MS   shows a window and blocks its main thread for MS
//                                milliseconds once (UNBLOCKED), then ends its event loop
//   report_run_child worker      a plain thread counts while the main thread reports one
//                                exception; WORKER-RUNS when it still counts afterwards
//   report_run_child named-threads  a thread object of a QThread subclass without a meta-object
//                                of its own and a plain thread, each named by the system, run
//                                while the main thread reports one exception
//   report_run_child thread-box  a worker thread reports an exception while the main thread
//                                runs its event loop; the boxes shown are answered (DIALOG)
//   report_run_child busy-box MS  a worker thread reports an exception while the main thread is
//                                busy for MS milliseconds; the boxes shown once it is back are
//                                answered (DIALOG, its line ends written as "\n")
//   EVENT class, message, thread, main (the exception event), END (the program's end)

#include "crash/dispatch/events.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/entry/exception_manager.h"
#include "tests/app/message_boxes.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int currentRun = 0;

[[gnu::noinline]] void ReportOneException(int run) {
    try {
        throw std::runtime_error("Report number " + std::to_string(run));
    } catch (const std::exception&) {
        ExceptionManager(nullptr, nullptr, 1, nullptr);
    }
}

int reports(int count) {
    DadeviGlobalHandlers.CustomDataRequest = [](TDadeviExceptionRecord&, std::vector<std::string>& lines) {
        lines.push_back("Run=" + std::to_string(currentRun));
    };
    for (currentRun = 1; currentRun <= count; ++currentRun) {
        ReportOneException(currentRun);
        printLine("REPORTED\ti=" + std::to_string(currentRun));
    }
    return 0;
}

int restart(int argc, char** argv) {
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(i > 1 ? "|" : "") + argv[i];
    printLine("START\tpid=" + std::to_string(getpid()) + "\tcwd=" + std::filesystem::current_path().string() +
              "\targs=" + arguments);
    if (std::filesystem::exists("restarted")) return 0;
    std::ofstream("restarted") << getpid();
    ReportOneException(1);
    printLine("NOT-RESTARTED");
    return 0;
}

volatile int blockedFor = 0;

// Sleeps in short steps, so that its own frame is on the stack while it blocks.
[[gnu::noinline]] void BlockMainThread(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    blockedFor = milliseconds;
}

int freeze(int argc, char** argv, int milliseconds) {
    DadeviGlobalHandlers.ExceptionNotify = [](TDadeviExceptionRecord& record, bool&) {
        printLine("EVENT\tclass=" + record.ExceptionObject->ClassName + "\tmessage=" +
                  record.ExceptionObject->Message + "\tthread=" + std::to_string(record.ThreadId) +
                  "\tmain=" + (record.ThreadId == Reporter().MainThreadId ? "1" : "0"));
    };
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Frozen window");
    window.show();
    QTimer::singleShot(100, [milliseconds] {
        BlockMainThread(milliseconds);
        printLine("UNBLOCKED");
    });
    QTimer::singleShot(100 + milliseconds + 700, &application, &QCoreApplication::quit);
    return application.exec();
}

// Counts until told to stop; its count must go on after a report that held it still.
int worker() {
    std::atomic<bool> stop{false};
    std::atomic<long> count{0};
    std::thread counter([&] {
        while (!stop.load())
            ++count;
    });
    while (count.load() == 0)
        std::this_thread::yield();
    ReportOneException(1);
    const long afterReport = count.load();
    // A busy machine may leave it waiting for a processor a while; a held thread never counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count.load() == afterReport && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (count.load() > afterReport) printLine("WORKER-RUNS");
    stop.store(true);
    counter.join();
    return 0;
}

// Its meta-object is QThread's: only its dynamic type names it.
class TPumpThread : public QThread {
public:
    std::atomic<bool> Started{false};
    std::atomic<bool> Stop{false};

protected:
    void run() override {
        pthread_setname_np(pthread_self(), "pump|thread");
        Started = true;
        while (!Stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

int namedThreads(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TPumpThread pump;
    pump.start();
    std::atomic<bool> plainNamed{false}, stop{false};
    std::thread plain([&] {
        pthread_setname_np(pthread_self(), "plain-counter");
        plainNamed = true;
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!pump.Started || !plainNamed)
        std::this_thread::yield();
    ReportOneException(1);
    pump.Stop = true;
    stop = true;
    pump.wait();
    plain.join();
    return 0;
}

int threadBox(int argc, char** argv) {
    QApplication application(argc, argv);
    MessageBoxAnswerer answerer;
    std::thread raising;
    QTimer::singleShot(50, [&] {
        raising = std::thread([&application] {
            ReportOneException(1);
            printLine("REPORTED\ti=1");
            QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    const int result = application.exec();
    raising.join();
    for (const QString& text : answerer.texts)
        printLine("DIALOG\ttext=" + text.toStdString());
    return result;
}

int busyBox(int argc, char** argv, int milliseconds) {
    QApplication application(argc, argv);
    MessageBoxAnswerer answerer;
    std::atomic<bool> reported{false};
    std::thread raising;
    QTimer::singleShot(50, [&] {
        raising = std::thread([&] {
            ReportOneException(1);
            printLine("REPORTED\ti=1");
            reported = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        printLine("UNBLOCKED");
    });
    QTimer answered;
    QObject::connect(&answered, &QTimer::timeout, [&] {
        if (reported && !answerer.texts.empty()) application.quit();
    });
    answered.start(50);
    QTimer::singleShot(milliseconds + 10000, &application, &QCoreApplication::quit);
    const int result = application.exec();
    raising.join();
    for (QString text : answerer.texts)
        printLine("DIALOG\ttext=" + text.replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 2;
    if (mode == "reports" && argc == 3)
        result = reports(std::stoi(argv[2]));
    else if (mode == "restart")
        result = restart(argc, argv);
    else if (mode == "worker")
        result = worker();
    else if (mode == "thread-box")
        result = threadBox(argc, argv);
    else if (mode == "busy-box" && argc == 3)
        result = busyBox(argc, argv, std::stoi(argv[2]));
    else if (mode == "named-threads")
        result = namedThreads(argc, argv);
    else if (mode == "freeze" && argc == 3)
        result = freeze(argc, argv, std::stoi(argv[2]));
    else
        std::fprintf(stderr, "usage: report_run_child reports N | restart ARG... | freeze MS | worker | "
                             "thread-box | busy-box MS | named-threads\n");
    if (result != 2) printLine("END");
    return result;
}
