/*
 * Creates two temporary folders when built and points the program's environment variables at them,
 * removing the variables when destroyed; the write methods put files inside them. A second
 * instance overwrites the variables, and the first one's destructor removes them for both.
 */
#include "suite_folders.h"

#include "app/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

SuiteFolders::SuiteFolders() {
    qputenv("QUELVORA_PROGRAM_DIR", program_.path().toLocal8Bit());
    qputenv("QUELVORA_DRIVE_C", driveC_.path().toLocal8Bit());
}

SuiteFolders::~SuiteFolders() {
    qunsetenv("QUELVORA_PROGRAM_DIR");
    qunsetenv("QUELVORA_DRIVE_C");
}

void SuiteFolders::writeConfiguration(const QList<QPair<QString, QString>>& lines) const {
    QByteArray contents;
    for (const auto& [label, value] : lines)
        contents += toCp1252(label.leftJustified(48) + ' ' + value) + "\r\n";
    QFile file(program_.path() + "/QUELVORA.INI");
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

void SuiteFolders::writeDriveCFile(const QString& relativePath, const QByteArray& contents) const {
    const QString path = driveC_.path() + '/' + relativePath;
    // Creates any missing parent folders first, such as "quelvora" for "quelvora/CaminhoGDS.txt".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}
