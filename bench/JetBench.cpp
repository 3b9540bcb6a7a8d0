// SPDX-License-Identifier: MIT
// corvane-bench-jet [--file PATH] [--rounds N]
//
// Times reading every row of every table of a Jet file through the reader an import uses (openJetFile, then
// forEachRow of each table, every value handed over) next to mdbtools' mdb-export writing the same tables as CSV to
// /dev/null, one process per table as it takes them, and as many mdb-export processes that only print their version
// (what starting the processes costs). Prints the best and the median round of each and the ratios of the best
// rounds, with and without the starts. The file is copied into a temporary folder first and read there.

#include "import/JetFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString from = QStringLiteral(CORVANE_BENCH_JET_FILE);
    int rounds = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--file")
            from = args.at(i + 1);
        else if (args.at(i) == u"--rounds")
            rounds = std::max(1, args.at(i + 1).toInt());
    }
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (exporter.isEmpty()) {
        std::fprintf(stderr, "mdb-export is missing: install mdbtools (scripts/setup does)\n");
        return 1;
    }
    if (!QFileInfo::exists(from)) {
        // The Jet test files are not part of the clone.
        std::fprintf(stderr, "%s is not there: put the Jet test files in %s, or name a Jet file with --file\n",
                     qPrintable(from), qPrintable(QFileInfo(from).absolutePath()));
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QFileInfo(from).fileName());
    if (!dir.isValid() || !QFile::copy(from, path)) {
        std::fprintf(stderr, "Cannot copy %s\n", qPrintable(from));
        return 1;
    }

    QStringList tables;
    qint64 rows = 0;
    qint64 values = 0;
    std::vector<double> reader;
    std::vector<double> exported;
    std::vector<double> started;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const Result<std::unique_ptr<RegisterSource>> opened = openJetFile(path);
        if (!opened.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.problem().text));
            return 1;
        }
        const std::unique_ptr<RegisterSource>& source = *opened;
        tables = source->tables();
        rows = 0;
        values = 0;
        for (const QString& table : tables) {
            const auto failure = source->forEachRow(table, [&](const QVariantList& row) {
                ++rows;
                for (const QVariant& value : row)
                    values += value.isNull() ? 0 : 1;
                return true;
            });
            if (!failure.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(failure.problem().text));
                return 1;
            }
        }
        reader.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.start();
        for (const QString& table : tables) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(exporter, {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"),
                                     QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("hex"),
                                     path, table});
            if (!process.waitForFinished(-1) || process.exitCode() != 0) {
                std::fprintf(stderr, "mdb-export of %s failed\n", qPrintable(table));
                return 1;
            }
        }
        exported.push_back(double(timer.nsecsElapsed()) / 1e6);

        // The same number of mdb-export processes that only start and print their version.
        timer.start();
        for (qsizetype i = 0; i < tables.size(); ++i) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(exporter, {QStringLiteral("--version")});
            process.waitForFinished(-1);
        }
        started.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("%s: %lld tables, %lld rows, %lld values not null; %d rounds, ms best / median\n",
                qPrintable(QFileInfo(from).fileName()), qint64(tables.size()), rows, values, rounds);
    const double readerBest = *std::min_element(reader.begin(), reader.end());
    const double exportBest = *std::min_element(exported.begin(), exported.end());
    std::printf("%-40s %10.1f / %-10.1f\n", "reader (open, every row of every table)", readerBest, median(reader));
    std::printf("%-40s %10.1f / %-10.1f\n", "mdb-export of every table", exportBest, median(exported));
    const double startedBest = *std::min_element(started.begin(), started.end());
    std::printf("%-40s %10.1f / %-10.1f\n", "mdb-export --version as often", startedBest, median(started));
    std::printf("%-40s %10.2f\n", "ratio to mdb-export", readerBest / exportBest);
    std::printf("%-40s %10.2f\n", "ratio to mdb-export less its starts", readerBest / (exportBest - startedBest));
    return 0;
}
