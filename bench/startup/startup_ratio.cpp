// Times the program from process start to its main window shown (skip marker present,
// no database access) against a bare Qt window, in the same run, and prints the ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Times one run from process start to exit, launch included. A run that takes over 30 seconds or
// exits nonzero ends the benchmark with status 1.
static double runOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not finish cleanly\n", qPrintable(program));
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Returns the middle of the sorted copy: with 15 runs that is index 7, and with an even count
    // it is the upper of the two middle values.
    return values[values.size() / 2];
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir root;
    QDir(root.path()).mkpath("c/quelvora");
    QDir(root.path()).mkpath("program");
    // Creates an empty SaltaTab.db as the skip marker and an INI naming the central server. Both
    // sit in a temporary tree that the environment below points the program at.
    QFile(root.path() + "/c/quelvora/SaltaTab.db").open(QIODevice::WriteOnly);
    QFile ini(root.path() + "/program/QUELVORA.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write("IP DO SERVIDOR CENTRAL.........................: 127.0.0.1\r\n");
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display, both programs run on the offscreen platform.
    if (!env.contains("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUELVORA_DRIVE_C", root.path() + "/c");
    env.insert("QUELVORA_PROGRAM_DIR", root.path() + "/program");
    env.insert("QUELVORA_QUIT_WHEN_SHOWN", "1");

    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<double> program, bare;
    // Runs each program once untimed first. The timed runs then alternate, so a slow moment of the
    // machine affects both sides.
    runOnce(bin + "/tabelas", env); // warm the page cache for both
    runOnce(bin + "/bare_window", env);
    for (int i = 0; i < runs; ++i) {
        program.push_back(runOnce(bin + "/tabelas", env));
        bare.push_back(runOnce(bin + "/bare_window", env));
    }
    const double p = median(program), b = median(bare);
    std::printf(
        "start-up, median of %d runs: tabelas %.1f ms, bare Qt window %.1f ms, ratio %.2f (target <= 1.3)\n",
        runs, p, b, p / b);
    return 0;
}
