/*
 * Makes a scratch drive C and program folder under root(), and points the program at them through
 * two environment variables for the object's lifetime. It then writes test files into them. When a
 * write fails, the running test is marked failed rather than an exception being thrown. readFile
 * returns an empty array when the file cannot be opened.
 */
#include "suite_folders.h"

#include "base/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

SuiteFolders::SuiteFolders() {
    QDir(root()).mkpath("c/quelvora");
    QDir(root()).mkpath("program");
    qputenv("QUELVORA_PROGRAM_DIR", programFolder().toLocal8Bit());
    qputenv("QUELVORA_DRIVE_C", driveC().toLocal8Bit());
}

SuiteFolders::~SuiteFolders() {
    qunsetenv("QUELVORA_PROGRAM_DIR");
    qunsetenv("QUELVORA_DRIVE_C");
}

void SuiteFolders::writeConfiguration(const QList<QPair<QString, QString>>& lines) const {
    QByteArray contents;
    for (const auto& [label, value] : lines)
        contents += toCp1252(label.leftJustified(48) + ' ' + value) + "\r\n";
    writeFile(programFolder() + "/QUELVORA.INI", contents);
}

void SuiteFolders::writeDriveCFile(const QString& relativePath, const QByteArray& contents) const {
    const QString path = driveC() + '/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, contents);
}

void SuiteFolders::writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        ADD_FAILURE() << "can't write " << path.toStdString();
}

QByteArray SuiteFolders::readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
