#pragma once

#include "connection.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// An ordered list of "name=value" settings whose names match without regard to case.
class ParameterList {
public:
    ParameterList(std::initializer_list<QPair<QString, QString>> items) : items_(items) {}

    // The value of `name`; empty when the list doesn't hold it.
    QString Values(const QString& name) const;
    // Replaces the value of `name` where it stands, or appends it.
    void setValue(const QString& name, const QString& value);
    int Count() const { return static_cast<int>(items_.size()); }
    const QList<QPair<QString, QString>>& items() const { return items_; }

private:
    QList<QPair<QString, QString>> items_;
};

// The program's one database connection. It opens by itself at the first access
// and stays open; a failed opening is raised to that access, and the next one tries
// again.
class TSQLConnection {
public:
    TSQLConnection();

    QString ConnectionName = "QuelDados";
    QString DriverName = "Interbase";
    QString LibraryName = "dbexpint.dll";
    QString GetDriverFunc = "getSQLDriverINTERBASE";
    // The client library: a name in the system's library path, a local path, or a
    // Windows path ("C:\fb\GDS32.DLL") that is mapped to the local file system.
    QString VendorLib = "libfbclient.so.2";
    bool LoginPrompt = false;
    ParameterList Params;

    bool Connected() const { return connection_.isOpen(); }
    void Open();
    void Close() { connection_.close(); }

    // The attachment, opened first when needed. One left unused for a while is checked
    // first: its server may have been restarted meanwhile, and the access then attaches
    // anew instead of failing.
    Connection& connection();
    // The settings the parameters above stand for.
    ConnectionSettings settings() const;

private:
    Connection connection_;
    QElapsedTimer sinceLastUse_;
};
