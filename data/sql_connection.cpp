#include "sql_connection.h"

#include "base/windows_path.h"

#include <QCursor>
#include <QGuiApplication>

QString ParameterList::Values(const QString& name) const {
    for (const auto& [key, value] : items_)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

void ParameterList::setValue(const QString& name, const QString& value) {
    for (auto& item : items_)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    items_.append({name, value});
}

TSQLConnection::TSQLConnection()
    : Params{{"DriverName", "Interbase"},
             {"Database", "c:\\quelvora\\Dados\\Quelvora.bd"},
             {"RoleName", "RoleName"},
             {"User_Name", "sysdba"},
             {"Password", "quillsand"},
             {"ServerCharSet", ""},
             {"SQLDialect", "3"},
             {"BlobSize", "-1"},
             {"CommitRetain", "False"},
             {"WaitOnLocks", "True"},
             {"ErrorResourceFile", ""},
             {"LocaleCode", "0000"},
             {"Interbase TransIsolation", "ReadCommited"},
             {"Trim Char", "False"}} {}

namespace {

bool isTrue(const QString& text) {
    return text.compare("True", Qt::CaseInsensitive) == 0;
}

// "C:\fb\GDS32.DLL" is a file of the suite's Windows layout; a plain name is looked
// up by the loader.
QString libraryFile(const QString& vendorLib) {
    const bool windowsPath = vendorLib.contains('\\') || (vendorLib.size() >= 2 && vendorLib[1] == ':');
    return windowsPath ? mapWindowsPath(vendorLib) : vendorLib;
}

} // namespace

ConnectionSettings TSQLConnection::settings() const {
    ConnectionSettings s;
    s.library = libraryFile(VendorLib);
    s.database = Params.Values("Database");
    s.user = Params.Values("User_Name");
    s.password = Params.Values("Password");
    s.role = Params.Values("RoleName");
    // The suite's text columns are in the Windows Latin code page; talk in it.
    const QString charset = Params.Values("ServerCharSet");
    s.characterSet = charset.isEmpty() ? "WIN1252" : charset;
    bool ok = false;
    const int dialect = Params.Values("SQLDialect").toInt(&ok);
    s.dialect = ok ? dialect : 3;
    s.waitOnLocks = isTrue(Params.Values("WaitOnLocks"));
    s.isolation =
        Params.Values("Interbase TransIsolation").compare("RepeatableRead", Qt::CaseInsensitive) == 0
            ? ConnectionSettings::Isolation::RepeatableRead
            : ConnectionSettings::Isolation::ReadCommitted;
    s.trimChar = isTrue(Params.Values("Trim Char"));
    return s;
}

void TSQLConnection::Open() {
    if (connection_.isOpen()) return;
    // Attaching takes a moment, longer when the server has just come back or does not
    // answer: the wait cursor shows it, in a program with windows.
    const bool windows = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (windows) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct RestoreCursor {
        bool windows;
        ~RestoreCursor() {
            if (windows) QGuiApplication::restoreOverrideCursor();
        }
    } restore{windows};
    connection_.open(settings());
}

Connection& TSQLConnection::connection() {
    // One round trip, only after a pause: the statements of one action follow each other
    // closely, and no server stops and starts again within it.
    constexpr qint64 checkedAfterMs = 100;
    if (connection_.isOpen() && (!sinceLastUse_.isValid() || sinceLastUse_.elapsed() >= checkedAfterMs))
        connection_.dropIfLost();
    Open();
    sinceLastUse_.start();
    return connection_;
}
