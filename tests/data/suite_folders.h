#pragma once

#include <QString>
#include <QTemporaryDir>

// The program's folder and drive C of the suite, made for one test and pointed at
// by the environment the program reads them from.
class SuiteFolders {
public:
    SuiteFolders();
    ~SuiteFolders();

    QString programFolder() const { return program_.path(); }
    QString driveC() const { return driveC_.path(); }
    // Writes QUELVORA.INI with one line per label and value, laid out as the suite
    // does (label, blank, value from position 50).
    void writeConfiguration(const QList<QPair<QString, QString>>& lines) const;
    // Writes a file of drive C, given as a path below it ("quelvora/CaminhoGDS.txt").
    void writeDriveCFile(const QString& relativePath, const QByteArray& contents) const;

private:
    QTemporaryDir program_;
    QTemporaryDir driveC_;
};
