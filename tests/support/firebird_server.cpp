#include "firebird_server.h"

#include "loopback_address.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString installed = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const QString serverProgram = "/usr/sbin/firebird";
const QString securityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

// A port that nothing listens on now; the server takes it a moment later.
int freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(probe);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(port);
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

void writeText(const QString& file, const QString& text) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        throw std::runtime_error(("cannot write " + file).toStdString());
}

void copy(const QString& from, const QString& to) {
    if (!QFile::copy(from, to))
        throw std::runtime_error(
            ("cannot copy " + from + " (the tests run as the superuser that may read it)").toStdString());
}

} // namespace

FirebirdServer::FirebirdServer() {
    folder_ = QString("/tmp/quelvora-fbserver-%1-%2")
                  .arg(getpid())
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    QDir dir;
    for (const char* sub : {"", "/lock", "/tmp", "/data", "/intl"})
        if (!dir.mkpath(folder_ + sub)) throw std::runtime_error("cannot make " + folder_.toStdString());
    // The installed server's modules and messages, its users (SYSDBA and its password)
    // in a copy of its own, and a configuration of its own.
    for (const char* shared : {"plugins", "firebird.msg", "plugins.conf", "UDF", "lib"})
        QFile::link(installed + '/' + shared, folder_ + '/' + shared);
    // The character sets' module is refused through a link to the installed folder.
    copy(installed + "/intl/libfbintl.so", folder_ + "/intl/libfbintl.so");
    copy(installed + "/intl/fbintl.conf", folder_ + "/intl/fbintl.conf");
    copy(securityDatabase, folder_ + "/security3.fdb");
    port_ = freePort();
    // Its own users' database: the installed server keeps its own open, and a second
    // server may not open it beside it.
    writeText(folder_ + "/firebird.conf", QString("RemoteServicePort = %1\n"
                                                  "RemoteBindAddress = 127.0.0.1\n"
                                                  "ServerMode = Super\n"
                                                  "SecurityDatabase = %2/security3.fdb\n")
                                              .arg(port_)
                                              .arg(folder_));
    writeText(folder_ + "/databases.conf",
              QString("C:\\quelvora\\dados\\quelvora.bd = %1\n").arg(suiteDatabaseFile()));
    start();
}

FirebirdServer::~FirebirdServer() {
    stop();
    QDir(folder_).removeRecursively();
}

void FirebirdServer::start() {
    if (running()) return;
    // Everything the child needs is made before the fork: after it, only calls that
    // are safe in the child of a program with threads.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        if (item.rfind("FIREBIRD", 0) != 0 && item.rfind("ISC_", 0) != 0) environment.push_back(item);
    }
    environment.push_back("FIREBIRD=" + folder_.toStdString());
    environment.push_back("FIREBIRD_LOCK=" + folder_.toStdString() + "/lock");
    environment.push_back("FIREBIRD_TMP=" + folder_.toStdString() + "/tmp");
    std::vector<char*> envp;
    for (std::string& item : environment)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    const std::string program = serverProgram.toStdString();
    const std::string log = (folder_ + "/server.log").toStdString();
    const std::string workFolder = folder_.toStdString();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork the database server");
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the test
        ::setpgid(0, 0);                    // nor take the test's terminal signals
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (::chdir(workFolder.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    pid_ = child;
    for (int i = 0; i < 150; ++i) {
        if (accepts(port_)) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            throw std::runtime_error(("the database server ended at start; see " + log).c_str());
        }
        QThread::msleep(100);
    }
    stop();
    throw std::runtime_error("the database server accepts no connection on its port");
}

void FirebirdServer::stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // It sometimes ignores SIGTERM while clients are attached.
    for (int i = 0; i < 30; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return;
        }
        QThread::msleep(100);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}
