#pragma once

#include <QString>
#include <sys/types.h>

// A Firebird server of the test's own: a second instance of the installed server, with
// its own configuration, port, lock and data folders under /tmp, so that a test can
// stop it and start it again (a restart of the pharmacy's central server) without
// touching the shared server on port 3050 that every other test uses. The suite's
// Windows path of the database resolves on it as on the shared one, to a file in its
// data folder.
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1/port": the server as the configuration file names it.
    QString server() const { return QString("127.0.0.1/%1").arg(port_); }
    // The file that the suite's path "C:\quelvora\dados\quelvora.bd" names on it.
    QString suiteDatabaseFile() const { return folder_ + "/data/quelvora.fdb"; }
    QString folder() const { return folder_; }

    // Starts the server and waits until it accepts connections.
    void start();
    // Stops it the way an administrator or a power cut does: SIGTERM, then SIGKILL when
    // it is still there after a few seconds. Every attachment to it is gone afterwards.
    void stop();
    bool running() const { return pid_ > 0; }

private:
    QString folder_;
    int port_ = 0;
    pid_t pid_ = 0;
};
