// SPDX-License-Identifier: MIT
// corvane-bench [--rows N] [--file PATH] [--keep]
//
// Runs the record store's own operations headless on a large register and the same work by the sqlite3 shell on
// the same file, and prints one table: milliseconds per operation for each and their ratio. Each entry of
// entries() below is one line of the table; add a line by adding an entry.

#include "BenchData.h"
#include "common/RawDb.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "common/WindowViews.h"
#include "gauges/Gauges.h"
#include "platform/HomeFiles.h"
#include "store/CorvaneControlClearLocks.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace corvane;
using corvane::test::FakeShell;
using corvane::test::RawDb;
using corvane::test::ScriptedDialogs;
using corvane::test::WindowViews;

namespace {

// What every entry can use.
struct Bench {
    QString path;
    QString home;
    // No prompt is expected during a run: none is scripted, and any that comes is printed at the end.
    ScriptedDialogs dialogs;
    std::unique_ptr<RawDb> raw;
    std::unique_ptr<FakeShell> shell;
    std::unique_ptr<WindowViews> gauges; // the Gauges window's views, on this workstation with lock reference "B"
    std::unique_ptr<CorvaneControlClearLocks> clearLocks;
    std::unique_ptr<Gauges> gaugesWindow;
    QStringList freeIds; // gauge identities that nobody holds, in random order
    QList<int> choices;  // where the first of them stand in the Gauges window's identity list
    QList<qint64> keys;  // surrogate keys of the first rows in stored order
    qint64 sink = 0;     // keeps walk results alive

    void sql(const QString& statement) { raw->exec(statement); }
};

// The resident memory of this process, in megabytes.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// A fresh Gauges window on the register, its earlier stamps let go.
void newGaugesWindow(Bench& b) {
    b.gaugesWindow.reset();
    b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = '1'"));
    b.gaugesWindow = std::make_unique<Gauges>(*b.shell, b.dialogs);
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
}

struct Entry {
    QString name;
    int repetitions;
    std::function<void(Bench&)> prepare;       // untimed, before each side of each round
    std::function<void(Bench&, int)> ours;     // one repetition, timed
    std::function<QString(Bench&, int)> shell; // the same repetition as sqlite3 shell input
};

std::vector<Entry> entries() {
    const auto releaseBenchStamps = [](Bench& b) {
        b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = 'B'"));
    };
    return {
        {QStringLiteral("Refresh 3 Gauges views (open)"), 20, nullptr, [](Bench& b, int) { b.gauges->activate(); },
         [](Bench& b, int) -> QString {
             QString script;
             for (int i = 0; i < 3; ++i)
                 script += QStringLiteral(".open %1\nSELECT * FROM Gauges ORDER BY RowKey LIMIT 1;\n").arg(b.path);
             return script;
         }},
        {QStringLiteral("Walk Gauges, GaugeID, stored order"), 5, [](Bench& b) { b.gauges->activate(); },
         [](Bench& b, int) {
             QStringList ids;
             b.gauges->display->walk({QStringLiteral("GaugeID")},
                                     [&ids](const QStringList& row) { ids << row.first(); });
             b.sink += ids.size();
             b.gauges->display->MoveFirst();
         },
         [](Bench&, int) -> QString { return QStringLiteral("SELECT GaugeID FROM Gauges ORDER BY RowKey;\n"); }},
        {QStringLiteral("Walk Gauges, all 31 columns"), 3, [](Bench& b) { b.gauges->activate(); },
         [](Bench& b, int) {
             QStringList columns;
             for (const Column& column : gaugesTable().columns)
                 columns << column.name;
             columns.removeLast(); // Lock
             qint64 cells = 0;
             b.gauges->display->walk(columns, [&cells](const QStringList& row) { cells += row.size(); });
             b.sink += cells;
             b.gauges->display->MoveFirst();
         },
         [](Bench&, int) -> QString {
             QStringList columns;
             for (const Column& column : gaugesTable().columns)
                 columns << column.name;
             columns.removeLast();
             return QStringLiteral("SELECT %1 FROM Gauges ORDER BY RowKey;\n").arg(columns.join(QLatin1Char(',')));
         }},
        {QStringLiteral("Walk Jigs, all 5 columns"), 5, nullptr,
         [](Bench& b, int) {
             RecordView jigs(jigsTable());
             jigs.setDatabaseName(b.path);
             jigs.Refresh();
             qint64 cells = 0;
             jigs.walk({QStringLiteral("JigID"), QStringLiteral("Location"), QStringLiteral("Description"),
                        QStringLiteral("PartNumber"), QStringLiteral("Comments")},
                       [&cells](const QStringList& row) { cells += row.size(); });
             b.sink += cells;
         },
         [](Bench& b, int) -> QString {
             return QStringLiteral(".open %1\nSELECT JigID, Location, Description, PartNumber, Comments FROM Jigs "
                                   "ORDER BY RowKey;\n")
                 .arg(b.path);
         }},
        {QStringLiteral("MoveNext, stored order"), 2000, [](Bench& b) { b.gauges->activate(); },
         [](Bench& b, int) { b.gauges->display->MoveNext(); },
         [](Bench& b, int i) -> QString {
             return QStringLiteral("SELECT * FROM Gauges WHERE RowKey > %1 ORDER BY RowKey LIMIT 1;\n")
                 .arg(b.keys.at(i));
         }},
        {QStringLiteral("Seek GaugeID"), 2000, [](Bench& b) { b.gauges->activate(); },
         [](Bench& b, int i) {
             b.gauges->finder->setIndex(QStringLiteral("GaugeID"));
             b.gauges->finder->Seek(b.freeIds.at(i));
         },
         [](Bench& b, int i) -> QString {
             return QStringLiteral("SELECT * FROM Gauges WHERE GaugeID = %1 ORDER BY GaugeID, RowKey LIMIT 1;\n")
                 .arg(quoted(b.freeIds.at(i)));
         }},
        {QStringLiteral("OpenWithLock (free row)"), 300,
         [releaseBenchStamps](Bench& b) {
             b.gauges->locks->releaseOnClose();
             releaseBenchStamps(b);
             b.gauges->activate();
         },
         [](Bench& b, int i) { b.gauges->locks->OpenWithLock(b.freeIds.at(i)); },
         [](Bench& b, int i) -> QString {
             // Find, read the lock, then stamp the row if free and let go of the previous one in one commit, show.
             const QString id = quoted(b.freeIds.at(i));
             const QString previous = i == 0 ? QStringLiteral("''") : quoted(b.freeIds.at(i - 1));
             const QString row = QStringLiteral("SELECT * FROM Gauges WHERE GaugeID = %1 ORDER BY GaugeID, RowKey "
                                                "LIMIT 1;\n")
                                     .arg(id);
             return row + row + QStringLiteral("BEGIN IMMEDIATE;\n") +
                    QStringLiteral("UPDATE Gauges SET Lock = 'B' WHERE GaugeID = %1 AND (Lock IS NULL OR Lock = '');\n")
                        .arg(id) +
                    QStringLiteral("UPDATE Gauges SET Lock = '' WHERE GaugeID = %1 AND Lock = 'B';\n").arg(previous) +
                    QStringLiteral("COMMIT;\n") + row;
         }},
        {QStringLiteral("Gauges window activation"), 3, newGaugesWindow,
         [](Bench& b, int) { b.gaugesWindow->activate(); },
         [](Bench&, int) -> QString { return QStringLiteral("SELECT GaugeID FROM Gauges;\n"); }},
        {QStringLiteral("Gauges window, choice from the list"), 100,
         [](Bench& b) {
             newGaugesWindow(b);
             b.gaugesWindow->activate();
             b.choices.clear();
             for (int i = 0; i < 100; ++i)
                 b.choices << b.gaugesWindow->comGauges->findText(b.freeIds.at(i),
                                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
         },
         [](Bench& b, int i) {
             QComboBox* list = b.gaugesWindow->comGauges;
             list->setCurrentIndex(b.choices.at(i));
             emit list->activated(b.choices.at(i));
         },
         [](Bench& b, int i) -> QString {
             return QStringLiteral("SELECT * FROM Gauges WHERE GaugeID = %1;\n").arg(quoted(b.freeIds.at(i)));
         }},
        {QStringLiteral("Clear Locks (both tables, window)"), 1,
         [](Bench& b) {
             b.sql(QStringLiteral("UPDATE Gauges SET Lock = 'X' WHERE RowKey % 20 = 0"));
             b.sql(QStringLiteral("UPDATE Jigs SET Lock = 'X' WHERE RowKey % 20 = 0"));
             b.clearLocks = std::make_unique<CorvaneControlClearLocks>(*b.shell, b.dialogs);
             b.clearLocks->activate();
         },
         [](Bench& b, int) { b.clearLocks->Command1->click(); },
         [](Bench&, int) -> QString {
             return QStringLiteral("BEGIN IMMEDIATE;\nUPDATE Jigs SET Lock = '' WHERE Lock <> '';\nCOMMIT;\n"
                                   "BEGIN IMMEDIATE;\nUPDATE Gauges SET Lock = '' WHERE Lock <> '';\nCOMMIT;\n");
         }},
    };
}

// Wall time of the sqlite3 shell running the script on the file, least of `runs` runs (only a script that leaves
// the file as it found it may run more than once).
double shellMs(const QString& sqlite3, const QString& path, const QString& script, int runs = 1) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(sqlite3, {QStringLiteral("-batch"), path});
        process.write((QStringLiteral(".output /dev/null\n") + script).toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            std::fprintf(stderr, "sqlite3: %s\n", errors.constData());
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

int usage() {
    std::fprintf(stderr, "usage: corvane-bench [--rows N] [--file PATH] [--keep]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    int rows = 100000;
    QString file;
    bool keep = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--rows") && !args.isEmpty())
            rows = args.takeFirst().toInt();
        else if (arg == QLatin1String("--file") && !args.isEmpty())
            file = args.takeFirst();
        else if (arg == QLatin1String("--keep"))
            keep = true;
        else
            return usage();
    }
    if (rows < 2500)
        return usage();

    QTemporaryDir scratch;
    scratch.setAutoRemove(!keep);
    Bench b;
    b.home = scratch.path();
    b.path = file.isEmpty() ? scratch.filePath(QStringLiteral("Corvane.mdb")) : file;
    if (!QFile::exists(b.path)) {
        std::printf("Generating %d gauge sets and %d jigs in %s ...\n", rows, rows, qPrintable(b.path));
        std::fflush(stdout);
        if (const Outcome made = bench::generateRegister(b.path, rows); !made.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(made.error));
            return 1;
        }
    }
    if (keep)
        std::printf("The register stays at %s\n", qPrintable(b.path));
    if (!HomeFiles(b.home).WriteSingleLine(homefile::kDatabaseLocation, b.path).ok())
        return 1;
    b.shell = std::make_unique<FakeShell>(b.home);
    b.gauges = std::make_unique<WindowViews>(gaugesTable(), b.path, QStringLiteral("B"), b.dialogs);
    b.raw = std::make_unique<RawDb>(b.path);
    b.freeIds = b.raw->column(
        QStringLiteral("SELECT GaugeID FROM Gauges WHERE Lock IS NULL OR Lock = '' ORDER BY random() LIMIT 2500"));
    for (const QString& key : b.raw->column(QStringLiteral("SELECT RowKey FROM Gauges ORDER BY RowKey LIMIT 2500")))
        b.keys << key.toLongLong();

    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Starting the shell and opening the file, which the shell's times below leave out.
    const double baseline =
        sqlite3.isEmpty() ? 0.0 : shellMs(sqlite3, b.path, QStringLiteral("SELECT count(*) FROM Gauges WHERE 0;\n"), 5);
    std::printf("\n%-38s %6s %12s %12s %8s\n", "operation", "reps", "ms", "sqlite3 ms", "ratio");
    for (const Entry& entry : entries()) {
        double ours = 1e300;
        double shell = 1e300;
        for (int round = 0; round < 3; ++round) {
            if (entry.prepare)
                entry.prepare(b);
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < entry.repetitions; ++i)
                entry.ours(b, i);
            ours = std::min(ours, static_cast<double>(timer.nsecsElapsed()) / 1e6 / entry.repetitions);
            if (!sqlite3.isEmpty()) {
                if (entry.prepare)
                    entry.prepare(b);
                b.gauges->display->close(); // no open view of ours while the shell works
                b.clearLocks.reset();
                QString script;
                for (int i = 0; i < entry.repetitions; ++i)
                    script += entry.shell(b, i);
                const double work = shellMs(sqlite3, b.path, script) - baseline;
                shell = std::min(shell, std::max(work, 0.0) / entry.repetitions);
            }
        }
        if (sqlite3.isEmpty())
            std::printf("%-38s %6d %12.3f %12s %8s\n", qPrintable(entry.name), entry.repetitions, ours, "-", "-");
        else
            std::printf("%-38s %6d %12.3f %12.3f %8.2f\n", qPrintable(entry.name), entry.repetitions, ours, shell,
                        shell > 0 ? ours / shell : 0.0);
        std::fflush(stdout);
    }
    b.gauges->locks->releaseOnClose();

    // The memory of the whole process with a Gauges window open on this register, views open and list filled.
    newGaugesWindow(b);
    b.gaugesWindow->show();
    b.gaugesWindow->activate();
    std::printf("\nResident memory with the Gauges window open on %d sets: %.1f MB\n", rows, residentMb());
    b.gaugesWindow.reset();

    if (const QString problems = b.dialogs.problems(); !problems.isEmpty()) {
        std::printf("\nUnexpected messages during the run:\n%s\n", qPrintable(problems));
        b.dialogs.reset();
        return 1;
    }
    return 0;
}
