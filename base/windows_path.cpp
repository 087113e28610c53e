/*
 * Turns the suite's Windows paths into paths under a local folder that stands for drive C. Each
 * component is matched against the disk without regard to case.
 */
#include "windows_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString driveCRoot() {
    QString root = qEnvironmentVariable("QUELVORA_DRIVE_C");
    if (root.isEmpty()) root = QDir::homePath() + "/.quelvora/c";
    // Trailing slashes go, but a root of "/" stays whole.
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root;
}

static QString driveRoot(QChar letter) {
    const QString c = driveCRoot();
    if (letter.toLower() == 'c') return c;
    // With drive C at /x/c, "d:" maps to /x/d.
    return QFileInfo(c).absolutePath() + '/' + letter.toLower();
}

// The entry of `folder` whose name equals `name` without regard to case; the exact
// spelling wins when several differ only in case.
static QString matchEntry(const QString& folder, const QString& name) {
    // Tried first, so the exact spelling wins and no listing is needed.
    if (QFileInfo::exists(folder + '/' + name)) return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return name;
}

QString mapWindowsPath(const QString& windowsPath) {
    QString rest = windowsPath;
    rest.replace('/', '\\');
    QString path;
    if (rest.size() >= 2 && rest.at(1) == ':' && rest.at(0).isLetter()) {
        path = driveRoot(rest.at(0));
        rest = rest.mid(2);
    } else {
        path = driveCRoot();
    }
    const QStringList parts = rest.split('\\', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." climbs the local path built so far and can go above the drive's folder.
            path = QFileInfo(path).absolutePath();
            continue;
        }
        path += '/' + matchEntry(path, part);
    }
    // A trailing backslash stays as "/".
    if (rest.endsWith('\\')) path += '/';
    return path;
}
