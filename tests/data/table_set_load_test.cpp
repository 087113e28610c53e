// Table sets under load: sixteen processes of the suite posting increments to
// overlapping rows of one table at the same time, half finding rows by key and half
// by all columns. Bounded in count; nothing here is timed.
#include "tests/support/test_database.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>

namespace {

constexpr int processes = 16;
constexpr int postsEach = 300;
// Written only by all-columns processes: no increment may be lost on these.
const std::vector<int> allColumnsOnly = {101, 102, 103};
// Written by both kinds: a key-only update overwrites what it did not read.
const std::vector<int> shared = {104, 105, 106};
// A process that has not ended by then is taken for hung.
constexpr int hangAfterMilliseconds = 15 * 60 * 1000;

QString joined(const std::vector<int>& codes) {
    QStringList texts;
    for (int code : codes)
        texts << QString::number(code);
    return texts.join(',');
}

} // namespace

TEST(TableSetLoad, SixteenProcessesPostingToOverlappingRowsLoseNoUpdate) {
    TestDatabase database;
    std::vector<int> every = allColumnsOnly;
    every.insert(every.end(), shared.begin(), shared.end());
    for (int code : every)
        database.execute("insert into TABEMB (CODIGO, DESCRICAO, TAMANHOCAPS, QDECAPS) values (?, ?, '0', 0)",
                         {Value(code), Value(QString("POTE %1").arg(code))});

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < processes; ++i) {
        const bool allColumns = i % 2 == 0;
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(TABLE_SET_LOAD_CHILD,
                     {database.path(), allColumns ? "all" : "key", QString::number(postsEach),
                      QString::number(i), joined(allColumns ? every : shared)});
        ASSERT_TRUE(child->waitForStarted()) << "process " << i;
        children.push_back(std::move(child));
    }

    std::map<QString, long> figures;
    int hangs = 0, failed = 0;
    for (int i = 0; i < processes; ++i) {
        QProcess& child = *children[std::size_t(i)];
        if (!child.waitForFinished(hangAfterMilliseconds)) {
            ++hangs;
            child.kill();
            child.waitForFinished();
            continue;
        }
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            ++failed;
            ADD_FAILURE() << "process " << i << " ended with " << child.exitCode() << ": "
                          << output.toStdString();
            continue;
        }
        for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 2) figures[parts[0]] += parts[1].toLong();
        }
    }
    EXPECT_EQ(hangs, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(figures["silent"], 0) << "a failed write-back reported as success";
    EXPECT_EQ(figures["unshown"], 0) << "a pending change without its failure, or the reverse";

    long applied = 0;
    for (int code : every)
        applied += figures["applied-" + QString::number(code)];
    EXPECT_EQ(applied, long(processes) * postsEach);
    for (int code : allColumnsOnly) {
        const auto counter =
            database.query("select QDECAPS from TABEMB where CODIGO = ?", {Value(code)})[0][0].toInteger();
        EXPECT_EQ(counter.value_or(-1), figures["applied-" + QString::number(code)]) << "row " << code;
    }
    std::cout << "table-set load: " << processes << " processes, applied " << applied << ", conflicts "
              << figures["conflicts"] << ", retries " << figures["retries"] << ", rows missed by a read "
              << figures["rereads"] << ", hangs " << hangs << std::endl;
}
