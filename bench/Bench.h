// SPDX-License-Identifier: MIT
#pragma once

#include "common/RawDb.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "common/WindowViews.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {
class Calibration;
class CorvaneControlClearLocks;
class Gauges;
class Jigs;
class RecordView;
} // namespace corvane

namespace corvane::bench {

// What every entry can use. A file of entries keeps anything else it needs to itself.
struct Bench {
    Bench();
    ~Bench();

    QString path;
    QString home;
    int rows = 0; // gauge sets in the register, and as many jigs
    // No prompt is expected during a run: none is scripted, and any that comes is printed at the end.
    test::ScriptedDialogs dialogs;
    std::unique_ptr<test::RawDb> raw;
    std::unique_ptr<test::FakeShell> shell;
    std::unique_ptr<test::WindowViews> gauges; // the Gauges window's views, on this workstation with reference "B"
    std::unique_ptr<CorvaneControlClearLocks> clearLocks;
    std::unique_ptr<Gauges> gaugesWindow;
    std::unique_ptr<Jigs> jigsWindow;
    std::unique_ptr<Calibration> calibrationWindow;
    std::unique_ptr<RecordView> recordsView; // the calibration records' connection, on this workstation ("B")
    QStringList freeIds;    // gauge identities that nobody holds, in random order
    QStringList freeJigIds; // the same for jigs
    QList<int> choices;     // where the first of them stand in the window's identity list
    QList<qint64> keys;     // surrogate keys of the first rows in stored order
    qint64 sink = 0;        // keeps walk results alive

    void sql(const QString& statement) { raw->exec(statement); }
};

// One line of the table.
struct Entry {
    QString name;
    int repetitions;
    std::function<void(Bench&)> prepare;       // untimed, before each side of each round
    std::function<void(Bench&, int)> ours;     // one repetition, timed
    std::function<QString(Bench&, int)> shell; // the same repetition as sqlite3 shell input
};

// A file of entries provides a function that returns them; CORVANE_BENCH_ENTRIES(thatFunction) in bench.cpp, one
// line, declares it and puts its entries into the table, in the order of those lines.
using EntryFile = std::vector<Entry> (*)();
std::vector<EntryFile>& entryFiles();
struct EntryFileLine {
    explicit EntryFileLine(EntryFile file) { entryFiles().push_back(file); }
};
#define CORVANE_BENCH_ENTRIES(function)                                                                                \
    namespace corvane::bench {                                                                                         \
    std::vector<Entry> function();                                                                                     \
    static const EntryFileLine function##Line{function};                                                               \
    }

// Helpers for entries.
QString quoted(const QString& text);
// The resident memory of this process, in megabytes, after free memory went back to the system.
double residentMb();

} // namespace corvane::bench
