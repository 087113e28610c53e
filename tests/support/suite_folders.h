#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// The program's folder and drive C of the suite, made for one test below a folder of
// its own and pointed at by the environment the program reads them from. Other drives
// map to siblings of drive C, so they land in the same folder.
class SuiteFolders {
public:
    SuiteFolders();
    ~SuiteFolders();
    SuiteFolders(const SuiteFolders&) = delete;
    SuiteFolders& operator=(const SuiteFolders&) = delete;

    QString root() const { return root_.path(); }
    QString driveC() const { return root_.path() + "/c"; }
    QString programFolder() const { return root_.path() + "/program"; }
    // Writes QUELVORA.INI with one line per label and value, laid out as the suite
    // does (label, blank, value from position 50).
    void writeConfiguration(const QList<QPair<QString, QString>>& lines) const;
    // Writes a file of drive C, given as a path below it ("quelvora/CaminhoGDS.txt").
    void writeDriveCFile(const QString& relativePath, const QByteArray& contents) const;

    static void writeFile(const QString& path, const QByteArray& contents);
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir root_;
};
