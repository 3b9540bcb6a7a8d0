// SPDX-License-Identifier: MIT
// corvane-bench [--rows N] [--file PATH] [--keep] [--rounds N] [--only TEXT] [--server LINE] [--history year|ROWS]
//
// Runs the record store's own operations headless on a large register and the same work by the sqlite3 shell on
// the same file, and prints one table: milliseconds per operation for each, best and median of the rounds, and
// their ratios. With --server the register is copied to the (empty) register at the connection LINE and back to a
// file, both timed, and the table is measured there, next to psql doing the same work on the same database. Each entry
// is one line of the table. The entries come from files of entries, each a function that returns them, put into the
// table by one CORVANE_BENCH_ENTRIES line below. With --history the register's History table (on the server, after
// the copies) is filled with a year of a busy shop or ROWS rows of the same mix first, unless it holds about as many.

#include "Bench.h"
#include "BenchData.h"
#include "calibration/Calibration.h"
#include "gauges/Gauges.h"
#include "jigs/Jigs.h"
#include "platform/HomeFiles.h"
#include "platform/PagePrinter.h"
#include "records/RecordView.h"
#include "registers/CorvaneControlClearLocks.h"
#include "store/RegisterCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// The files of entries, in the order of the table: one line each.
CORVANE_BENCH_ENTRIES(storeEntries)
CORVANE_BENCH_ENTRIES(jigsEntries)
CORVANE_BENCH_ENTRIES(transferEntries)
CORVANE_BENCH_ENTRIES(reportEntries)
CORVANE_BENCH_ENTRIES(calibrationEntries)
CORVANE_BENCH_ENTRIES(historyEntries)
CORVANE_BENCH_ENTRIES(recordsEntries)

namespace corvane::bench {

Bench::Bench() = default;
Bench::~Bench() = default;

std::vector<EntryFile>& entryFiles() {
    static std::vector<EntryFile> files;
    return files;
}

double residentMb() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
}

namespace {

// A fresh Gauges window on the register, its earlier stamps let go.
void newGaugesWindow(Bench& b) {
    b.gaugesWindow.reset();
    b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = '1'"));
    b.gaugesWindow = std::make_unique<Gauges>(*b.shell, b.dialogs);
}

// The 31 columns of the first schema version a window shows: the identity and the 30 slot fields (not Lock, not
// the calibration plan).
QStringList firstColumns() {
    QStringList columns;
    for (const Column& column : gaugesTable().columns) {
        if (column.since == 1 && column.name != kLockField)
            columns << column.name;
    }
    return columns;
}

// The location field of the first slot changed, each time to the other of two locations.
QString otherLocation(const QString& shown) {
    return shown == QLatin1String("Cell 1") ? QStringLiteral("Cell 4") : QStringLiteral("Cell 1");
}

// A fresh Gauges window, activated, showing the first free set (chosen from its list).
void openOnFirstFree(Bench& b) {
    newGaugesWindow(b);
    b.gaugesWindow->activate();
    const int choice = b.gaugesWindow->comGauges->findText(b.freeIds.at(0), Qt::MatchExactly | Qt::MatchCaseSensitive);
    b.gaugesWindow->comGauges->setCurrentIndex(choice);
    emit b.gaugesWindow->comGauges->activated(choice);
}

// The clock number of the worker who counts the i-th use: one of 150.
QString useClock(int i) {
    return QString::number(1000 + i % 150);
}

} // namespace

std::vector<Entry> storeEntries() {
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
                                     [&ids](const QVariantList& row) { ids << row.first().toString(); });
             b.sink += ids.size();
             b.gauges->display->MoveFirst();
         },
         [](Bench&, int) -> QString { return QStringLiteral("SELECT GaugeID FROM Gauges ORDER BY RowKey;\n"); }},
        {QStringLiteral("Walk Gauges, all 31 columns"), 3, [](Bench& b) { b.gauges->activate(); },
         [](Bench& b, int) {
             const QStringList columns = firstColumns();
             qint64 cells = 0;
             b.gauges->display->walk(columns, [&cells](const QVariantList& row) { cells += row.size(); });
             b.sink += cells;
             b.gauges->display->MoveFirst();
         },
         [](Bench&, int) -> QString {
             return QStringLiteral("SELECT %1 FROM Gauges ORDER BY RowKey;\n")
                 .arg(firstColumns().join(QLatin1Char(',')));
         }},
        {QStringLiteral("Walk Jigs, all 5 columns"), 5, nullptr,
         [](Bench& b, int) {
             RecordView jigs(jigsTable());
             jigs.setDatabaseName(b.path);
             jigs.Refresh();
             qint64 cells = 0;
             jigs.walk({QStringLiteral("JigID"), QStringLiteral("Location"), QStringLiteral("Description"),
                        QStringLiteral("PartNumber"), QStringLiteral("Comments")},
                       [&cells](const QVariantList& row) { cells += row.size(); });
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
        {QStringLiteral("Gauges window, save"), 100,
         [](Bench& b) {
             b.sql(QStringLiteral("UPDATE Gauges SET Loc1 = 'Cell 1' WHERE GaugeID = %1").arg(quoted(b.freeIds.at(0))));
             openOnFirstFree(b);
         },
         [](Bench& b, int) {
             // One field changed and the set stored, as leaving it or any command does.
             QLineEdit* location = b.gaugesWindow->txtLocation[0];
             location->setText(otherLocation(location->text()));
             b.gaugesWindow->datGauges->save();
         },
         [](Bench& b, int i) -> QString {
             const QString before = i % 2 == 0 ? QStringLiteral("Cell 1") : QStringLiteral("Cell 4");
             return QStringLiteral("UPDATE Gauges SET Loc1 = %1 WHERE GaugeID = %2 AND (Lock IS NULL OR Lock = '' "
                                   "OR Lock = '1') AND Loc1 IS %3;\n")
                 .arg(quoted(otherLocation(before)), quoted(b.freeIds.at(0)), quoted(before));
         }},
        {QStringLiteral("Gauges window, Increment use and save"), 100,
         [](Bench& b) {
             // The first slot without a calibration plan (never overdue, so no question is asked), its count and
             // clock number known.
             b.sql(QStringLiteral("UPDATE Gauges SET IntervalMonths1 = NULL, IntervalUses1 = NULL, Use1 = 10, "
                                  "ClockNo1 = '1000' WHERE GaugeID = %1")
                       .arg(quoted(b.freeIds.at(0))));
             openOnFirstFree(b);
         },
         [](Bench& b, int i) {
             // A worker's clock number typed, the use counted, and the set stored.
             b.gaugesWindow->txtClockNo[0]->setText(useClock(i));
             b.gaugesWindow->cmdIncrement[0]->click();
             b.gaugesWindow->datGauges->save();
         },
         [](Bench& b, int i) -> QString {
             const QString before = i == 0 ? QStringLiteral("'1000'") : quoted(QLatin1Char('*') + useClock(i - 1));
             return QStringLiteral("UPDATE Gauges SET Use1 = %1, ClockNo1 = %2 WHERE GaugeID = %3 AND (Lock IS NULL "
                                   "OR Lock = '' OR Lock = '1') AND Use1 IS %4 AND ClockNo1 IS %5;\n")
                 .arg(QString::number(11 + i), quoted(QLatin1Char('*') + useClock(i)), quoted(b.freeIds.at(0)),
                      QString::number(10 + i), before);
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

namespace {

// The program that does each entry's work for the comparison column: the sqlite3 shell on a file, psql on a server.
struct ComparisonShell {
    QString program;
    QStringList arguments;
    bool server = false;
};

// An entry's shell input as psql input: a dot command of the sqlite3 shell as psql's, the identity compared and
// ordered as the server's register does (ignoring ASCII case, through its index). Empty when psql has no equal.
QString forPsql(QString script) {
    script.replace(QRegularExpression(QStringLiteral("^\\.open [^\n]*$"), QRegularExpression::MultilineOption),
                   QStringLiteral("\\c"));
    script.replace(QRegularExpression(QStringLiteral("^\\.mode csv\n\\.once ([^\n]*)\n(SELECT [^;\n]*);$"),
                                      QRegularExpression::MultilineOption),
                   QStringLiteral("\\copy (\\2) TO '\\1' WITH (FORMAT csv)"));
    script.replace(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("BEGIN"));
    script.replace(QRegularExpression(QStringLiteral("\\b(GaugeID|JigID) = ('(?:[^']|'')*')")),
                   QStringLiteral("lower(\\1 COLLATE \"C\") = lower(\\2)"));
    script.replace(QRegularExpression(QStringLiteral("ORDER BY (GaugeID|JigID), RowKey")),
                   QStringLiteral("ORDER BY lower(\\1 COLLATE \"C\") NULLS FIRST, RowKey"));
    if (script.contains(QRegularExpression(QStringLiteral("^\\.\\w"), QRegularExpression::MultilineOption)))
        return {};
    return script;
}

// Wall time of the shell running the script on the register, least of `runs` runs (only a script that leaves the
// register as it found it may run more than once); negative when the shell has no equal of the script.
double shellMs(const ComparisonShell& shell, const QString& script, int runs = 1) {
    const QString input = shell.server ? forPsql(script) : script;
    if (input.isEmpty())
        return -1.0;
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(shell.program, shell.arguments);
        process.write(
            ((shell.server ? QStringLiteral("\\o /dev/null\n") : QStringLiteral(".output /dev/null\n")) + input)
                .toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(shell.program).fileName()), errors.constData());
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

int usage() {
    std::fprintf(stderr,
                 "usage: corvane-bench [--rows N] [--file PATH] [--keep] [--rounds N] [--only TEXT] [--server LINE] "
                 "[--history year|ROWS]\n");
    return 2;
}

// The best and the median of the rounds' times.
struct Rounds {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// The history generated into the register at location unless it holds about as many entries already (a register
// given by --file that was filled before); its size printed.
Outcome fillHistory(const QString& location, const HistoryShape& shape) {
    {
        test::RawDb raw(location);
        if (const qint64 held = raw.scalar(QStringLiteral("SELECT count(*) FROM History")).toLongLong();
            held >= expectedRows(shape) * 9 / 10) {
            std::printf("The history holds %lld entries already\n", static_cast<long long>(held));
            return Outcome::success();
        }
    }
    QElapsedTimer timer;
    timer.start();
    const Result<HistoryFilled> filled = generateHistory(location, shape);
    if (!filled.ok())
        return filled.problem();
    std::printf("History generated: %lld entries (%lld uses) from %s to %s in %.1f s\n",
                static_cast<long long>(filled->rows), static_cast<long long>(filled->uses),
                qPrintable(filled->first.toString(Qt::ISODate)), qPrintable(filled->last.toString(Qt::ISODate)),
                static_cast<double>(timer.nsecsElapsed()) / 1e9);
    const Result<HistorySize> size = historySize(location);
    if (!size.ok())
        return size.problem();
    QStringList parts;
    for (const auto& [part, bytes] : size->parts)
        parts << QStringLiteral("%1 %2").arg(part).arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
    std::printf("History size: %.1f MB (%s)\n", static_cast<double>(size->total) / 1e6,
                qPrintable(parts.join(QStringLiteral(", "))));
    std::fflush(stdout);
    return Outcome::success();
}

double ratio(double ours, double shell) {
    return shell > 0 ? ours / shell : 0.0;
}

} // namespace
} // namespace corvane::bench

using namespace corvane;
using namespace corvane::bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    int rows = 100000;
    int rounds = 5;
    QString file;
    QString only;
    QString server;
    bool keep = false;
    HistoryShape history;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--rows") && !args.isEmpty())
            rows = args.takeFirst().toInt();
        else if (arg == QLatin1String("--rounds") && !args.isEmpty())
            rounds = args.takeFirst().toInt();
        else if (arg == QLatin1String("--file") && !args.isEmpty())
            file = args.takeFirst();
        else if (arg == QLatin1String("--only") && !args.isEmpty())
            only = args.takeFirst();
        else if (arg == QLatin1String("--server") && !args.isEmpty())
            server = args.takeFirst();
        else if (arg == QLatin1String("--history") && !args.isEmpty()) {
            const QString shape = args.takeFirst();
            if (shape == QLatin1String("year"))
                history.days = 365;
            else if ((history.rows = shape.toLongLong()) <= 0)
                return usage();
        } else if (arg == QLatin1String("--keep"))
            keep = true;
        else
            return usage();
    }
    if (rows < 2500 || rounds < 1)
        return usage();

    QTemporaryDir scratch;
    scratch.setAutoRemove(!keep);
    Bench b;
    b.home = scratch.path();
    b.path = file.isEmpty() ? scratch.filePath(QStringLiteral("Corvane.mdb")) : QFileInfo(file).absoluteFilePath();
    if (!QFile::exists(b.path)) {
        std::printf("Generating %d gauge sets and %d jigs in %s ...\n", rows, rows, qPrintable(b.path));
        std::fflush(stdout);
        if (const Outcome made = bench::generateRegister(b.path, rows); !made.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(made.problem().text));
            return 1;
        }
    }
    if (keep)
        std::printf("The register stays at %s\n", qPrintable(b.path));
    if (!server.isEmpty()) {
        // The move to the server and back, as a shop would do it.
        const auto copy = [](const QString& from, const QString& to) {
            QElapsedTimer timer;
            timer.start();
            const Outcome copied = copyRegister(from, to);
            if (!copied.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(copied.problem().text));
                return false;
            }
            std::printf("--copy-register %s -> %s: %.2f s\n", qPrintable(from), qPrintable(to),
                        static_cast<double>(timer.nsecsElapsed()) / 1e9);
            return true;
        };
        if (!copy(b.path, server) || !copy(server, scratch.filePath(QStringLiteral("Back.mdb"))))
            return 1;
        std::fflush(stdout);
        b.path = server;
    }
    if (history.days > 0 || history.rows > 0) {
        if (const Outcome filled = fillHistory(b.path, history); !filled.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(filled.problem().text));
            return 1;
        }
    }
    if (!HomeFiles(b.home).WriteSingleLine(homefile::kDatabaseLocation, b.path).ok())
        return 1;
    b.shell = std::make_unique<test::FakeShell>(b.home);
    b.gauges = std::make_unique<test::WindowViews>(gaugesTable(), b.path, QStringLiteral("B"), b.dialogs);
    b.raw = std::make_unique<test::RawDb>(b.path);
    // A register given by --file has the size it has.
    b.rows = b.raw->column(QStringLiteral("SELECT count(*) FROM Gauges")).value(0).toInt();
    b.freeIds = b.raw->column(
        QStringLiteral("SELECT GaugeID FROM Gauges WHERE Lock IS NULL OR Lock = '' ORDER BY random() LIMIT 2500"));
    b.freeJigIds = b.raw->column(
        QStringLiteral("SELECT JigID FROM Jigs WHERE Lock IS NULL OR Lock = '' ORDER BY random() LIMIT 2500"));
    for (const QString& key : b.raw->column(QStringLiteral("SELECT RowKey FROM Gauges ORDER BY RowKey LIMIT 2500")))
        b.keys << key.toLongLong();

    ComparisonShell shell{
        QStandardPaths::findExecutable(server.isEmpty() ? QStringLiteral("sqlite3") : QStringLiteral("psql")),
        {},
        !server.isEmpty()};
    shell.arguments = shell.server
                          ? QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), b.path}
                          : QStringList{QStringLiteral("-batch"), b.path};
    const QString& shellProgram = shell.program;
    const char* shellName = shell.server ? "psql" : "sqlite3";
    // Starting the shell and opening the register, which the shell's times below leave out.
    const double baseline =
        shellProgram.isEmpty() ? 0.0 : shellMs(shell, QStringLiteral("SELECT count(*) FROM Gauges WHERE false;\n"), 5);
    std::printf("\n%d gauge sets and %d jigs; milliseconds per repetition, best and median of %d rounds\n", b.rows,
                b.rows, rounds);
    std::printf("%-38s %5s %10s %10s %8s b %8s m %8s %8s\n", "operation", "reps", "best", "median", shellName,
                shellName, "ratio b", "ratio m");
    for (const EntryFile entryFile : entryFiles()) {
        for (const Entry& entry : entryFile()) {
            if (!entry.name.contains(only, Qt::CaseInsensitive))
                continue;
            Rounds ours;
            Rounds theirs;
            bool comparable = !shellProgram.isEmpty();
            for (int round = 0; round < rounds; ++round) {
                if (entry.prepare)
                    entry.prepare(b);
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < entry.repetitions; ++i)
                    entry.ours(b, i);
                ours.add(static_cast<double>(timer.nsecsElapsed()) / 1e6 / entry.repetitions);
                if (comparable) {
                    if (entry.prepare)
                        entry.prepare(b);
                    b.gauges->display->close(); // no open view of ours while the shell works
                    b.clearLocks.reset();
                    QString script;
                    for (int i = 0; i < entry.repetitions; ++i)
                        script += entry.shell(b, i);
                    const double whole = shellMs(shell, script);
                    comparable = whole >= 0.0;
                    if (comparable)
                        theirs.add(std::max(whole - baseline, 0.0) / entry.repetitions);
                }
            }
            if (!comparable)
                std::printf("%-38s %5d %10.3f %10.3f %10s %10s %8s %8s\n", qPrintable(entry.name), entry.repetitions,
                            ours.best(), ours.median(), "-", "-", "-", "-");
            else
                std::printf("%-38s %5d %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f\n", qPrintable(entry.name),
                            entry.repetitions, ours.best(), ours.median(), theirs.best(), theirs.median(),
                            ratio(ours.best(), theirs.best()), ratio(ours.median(), theirs.median()));
            std::fflush(stdout);
        }
    }
    b.gauges->locks->releaseOnClose();
    b.gaugesWindow.reset();
    b.jigsWindow.reset();
    b.calibrationWindow.reset();
    b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = '1'"));
    b.sql(QStringLiteral("UPDATE Jigs SET Lock = '' WHERE Lock = '1'"));

    // The memory of the whole process with one register window open on this register, views open and lists
    // filled; the other window is closed first.
    {
        Gauges window(*b.shell, b.dialogs);
        window.show();
        window.activate();
        std::printf("\nResident memory with the Gauges window open on %d sets: %.1f MB\n", b.rows, residentMb());
    }
    {
        Jigs window(*b.shell, b.dialogs);
        window.show();
        window.activate();
        std::printf("Resident memory with the Jigs window open on %d jigs: %.1f MB\n", b.rows, residentMb());
    }
    {
        Calibration window(*b.shell, b.dialogs,
                           std::make_unique<PdfPagePrinter>(scratch.filePath(QStringLiteral("Due.pdf"))));
        window.show();
        window.activate();
        std::printf("Resident memory with the Calibration window open on %d sets (%lld gauges listed, %lld shown): "
                    "%.1f MB\n",
                    b.rows, static_cast<long long>(window.model().list().size()),
                    static_cast<long long>(window.model().shownCount()), residentMb());
    }
    b.sql(QStringLiteral("UPDATE Gauges SET Lock = '' WHERE Lock = '1'"));
    b.sql(QStringLiteral("UPDATE Jigs SET Lock = '' WHERE Lock = '1'"));

    if (const QString problems = b.dialogs.problems(); !problems.isEmpty()) {
        std::printf("\nUnexpected messages during the run:\n%s\n", qPrintable(problems));
        b.dialogs.reset();
        return 1;
    }
    return 0;
}
