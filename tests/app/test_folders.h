#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh drive C and program folder for each test, pointed to by the environment.
class SuiteFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("c/quelvora");
        QDir(root.path()).mkpath("program");
        qputenv("QUELVORA_DRIVE_C", driveC().toUtf8());
        qputenv("QUELVORA_PROGRAM_DIR", programDir().toUtf8());
    }
    void TearDown() override {
        qunsetenv("QUELVORA_DRIVE_C");
        qunsetenv("QUELVORA_PROGRAM_DIR");
    }

    QString driveC() const { return root.path() + "/c"; }
    QString programDir() const { return root.path() + "/program"; }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
};
