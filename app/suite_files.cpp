/*
 * Reads, writes or deletes the suite's marker and stamp files. Each is named by a fixed Windows
 * path that mapWindowsPath turns into a local one before any file call.
 */
#include "suite_files.h"

#include "base/errors.h"
#include "base/windows_path.h"

#include <QFile>
#include <QFileInfo>

bool existeSaltaTab() {
    return QFileInfo::exists(mapWindowsPath("c:\\quelvora\\SaltaTab.db"));
}

void escreveUltimaAtividade(const QDateTime& when) {
    const QString path = mapWindowsPath("c:\\quelvora\\ULTATIV.LLF");
    const QByteArray content =
        when.toString("dd/MM/yy").toLatin1() + "\r\n" + when.toString("HH:mm:ss").toLatin1() + "\r\n";
    QFile file(path);
    // A short write or a failed flush fails like a failed open, and errorString gives the cause.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        !file.flush())
        throw InOutError(QString("%1: %2").arg(path, file.errorString()).toStdString());
}

void apagaEmUso() {
    QFile::remove(mapWindowsPath("C:\\QUELVORA\\Em_Uso.txt"));
}
