// SPDX-License-Identifier: MIT
// Workstations as separate processes on one register file: many of them at once for a while, one killed in the
// middle of what it writes, and one whose writes hit a full disk. The workstations are processes_worker (see
// there); this test sets up the register, starts them, and judges the register and the files they leave. The judge
// of the many is shown to find faults seeded into the workstations.
//
// The stress run's length and width come from CORVANE_STRESS_SECONDS and CORVANE_STRESS_WORKSTATIONS (scripts/stress
// sets them for the long run); with CORVANE_STRESS_FIGURES set it writes its figures to that file.

#include "common/RegisterFile.h"
#include "common/ScriptedDialogs.h"
#include "common/TestHome.h"
#include "common/WindowViews.h"
#include "platform/TextFile.h"
#include "registers/CorvaneControlClearLocks.h"
#include "store/History.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <map>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace {

std::unique_ptr<QProcess> startWorker(const QStringList& args) {
    auto worker = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    worker->setProcessEnvironment(environment);
    worker->setProcessChannelMode(QProcess::MergedChannels);
    worker->start(QCoreApplication::applicationDirPath() + QStringLiteral("/processes_worker"), args);
    if (!worker->waitForStarted(30000))
        qFatal("cannot start processes_worker");
    return worker;
}

QString integrity(RawDb& db) {
    return db.column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(' '));
}

// Every stamp left in the register, as "table:identity=stamp".
QStringList stamps(RawDb& db) {
    QStringList all;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        for (const QString& row : db.column(QStringLiteral("SELECT %1 || '=' || %2 FROM %3 WHERE %2 <> ''")
                                                .arg(table->idField, kLockField, table->table)))
            all << table->table + QLatin1Char(':') + row;
    }
    return all;
}

// The real Clear Locks, run at a workstation: afterwards no row may carry a stamp.
void clearLocksAt(const Workstation& workstation) {
    FakeShell shell(workstation.home.path());
    ScriptedDialogs dialogs;
    CorvaneControlClearLocks clear(shell, dialogs);
    clear.activate();
    dialogs.answer(Answer::Yes).answerOk();
    clear.Command1_Click();
    CORVANE_VERIFY_DIALOGS(dialogs);
}

} // namespace

class ProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void stress_workstationsOnOneRegister();
    void stress_seededFault_reportedByChecker_data();
    void stress_seededFault_reportedByChecker();
    void refusedOpen_rowShownTakenBack_showsWhatIsStored();
    void renamedElsewhere_saveOrDeleteRefused_data();
    void renamedElsewhere_saveOrDeleteRefused();
    void killed_midOperation_data();
    void killed_midOperation();
    void fullDisk_data();
    void fullDisk();

private:
    // ---- the operations of one workstation, killed or on a full disk ----
    struct Setup {
        TestHome home; // the register's folder
        QString path;
        std::unique_ptr<Workstation> ws;
        QStringList before; // the seeded rows, as read before the operation
    };
    void setUp(Setup& setup, const QString& op);
    // What the operation may leave: every row as before or as after, the files whole; empty when it is so.
    QStringList judge(Setup& setup, const QString& op);
    QStringList strayFiles(Setup& setup);
    QByteArray m_transferred; // the transfer file of the seeded register, as a run without trouble writes it
};

// ---- many workstations ----

namespace {

struct Hold {
    qint64 start;
    qint64 end;
    int ws;
};
struct Edit {
    qint64 at;
    QString value;
    int ws;
};
using RowOf = std::pair<QString, qint64>; // table, RowKey

// What a stress run did, and what the checker found wrong in the register and the logs it left.
struct StressFigures {
    qint64 operations = 0;
    qint64 refused = 0;
    qint64 busy = 0; // operations told to try again later: the file stayed locked past the busy timeout
    qint64 holds = 0;
    qint64 increments = 0;
    qint64 edits = 0;
    qint64 adds = 0;
    qint64 deletes = 0;
    QStringList anomalies;
    QStringList workstations; // what each workstation did, as it said it
};

// Every row of both register tables by table and identity (ASCII case folded), each field that holds a value as the
// history keeps values.
using Fields = std::map<QString, QString>;
using Rows = std::map<std::pair<QString, QString>, Fields>;
Rows rowsByIdentity(RawDb& db) {
    Rows rows;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        QSqlQuery query(db.db());
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(table->columnList(), table->table)))
            qFatal("%s", qPrintable(query.lastError().text()));
        while (query.next()) {
            Fields& fields = rows[{table->table, query.value(table->idField).toString().toLower()}];
            for (int i = 0; i < table->columns.size(); ++i) {
                if (table->columns.at(i).name != kLockField && !query.isNull(i))
                    fields[table->columns.at(i).name] = history::keptText(query.value(i)).toString();
            }
        }
    }
    return rows;
}

// What the history says against what was stored: replayed entry by entry from the rows before the run, every entry
// must find the old value it names, and the rows it leads to must be the rows the register holds.
QStringList replayHistory(RawDb& db, Rows rows) {
    QStringList anomalies;
    QSqlQuery query(db.db());
    if (!query.exec(QStringLiteral("SELECT RowKey, Station, TableName, Identity, Action, Field, OldValue, NewValue "
                                   "FROM History ORDER BY RowKey")))
        qFatal("%s", qPrintable(query.lastError().text()));
    while (query.next()) {
        const QString action = query.value(4).toString();
        const QString field = query.value(5).toString();
        const QString table = query.value(2).toString();
        const std::pair<QString, QString> key{table, query.value(3).toString().toLower()};
        const auto shown = [&](int column) {
            return query.isNull(column) ? QStringLiteral("(none)") : query.value(column).toString();
        };
        const auto it = rows.find(key);
        const std::optional<QString> now =
            it != rows.end() && it->second.count(field) ? std::optional(it->second.at(field)) : std::nullopt;
        const std::optional<QString> old =
            query.isNull(6) ? std::nullopt : std::optional(query.value(6).toString());
        const QStringList known{QStringLiteral("Add"), QStringLiteral("Change"), QStringLiteral("Use"),
                                QStringLiteral("Delete")};
        if (!known.contains(action) || now != old) {
            anomalies << QStringLiteral("history entry %1 (%2 %3 %4 %5 by %6, from \"%7\") finds \"%8\"")
                             .arg(query.value(0).toString(), action, table, query.value(3).toString(), field,
                                  query.value(1).toString(), shown(6), now.value_or(QStringLiteral("(none)")));
            continue;
        }
        if (query.isNull(7))
            rows[key].erase(field);
        else
            rows[key][field] = query.value(7).toString();
        if (rows[key].empty())
            rows.erase(key);
    }
    const Rows stored = rowsByIdentity(db);
    for (const auto& [key, fields] : stored) {
        const auto it = rows.find(key);
        if (it == rows.end() || it->second != fields)
            anomalies << QStringLiteral("%1 %2: the register holds what its history does not lead to")
                             .arg(key.first, key.second);
    }
    for (const auto& [key, fields] : rows) {
        if (!stored.count(key))
            anomalies << QStringLiteral("%1 %2: the history leads to a row the register does not hold")
                             .arg(key.first, key.second);
    }
    return anomalies;
}

// count workstations (processes_worker stress) on one new register for that long, each with the fault seeded when one
// is named (see the worker); then the checker, on the logs and the register they leave.
void stress(int seconds, int count, const QString& fault, StressFigures* figures) {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile gauges(path, gaugesTable());
    QRandomGenerator random(20261213);
    gauges.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= 12; ++i) {
        QVariantMap row{{QStringLiteral("GaugeID"), QStringLiteral("G-%1").arg(i)}};
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            row[gaugeSlotColumn("Use", slot)] = double(random.bounded(50));
        gauges.addRow(row);
        gauges.exec(QStringLiteral("INSERT INTO Jigs (JigID) VALUES (?)"), {QStringLiteral("J-%1").arg(i)});
    }
    gauges.exec(QStringLiteral("COMMIT"));
    const Rows startRows = rowsByIdentity(gauges);
    std::map<std::pair<qint64, int>, double> startUse; // (RowKey, slot) -> use count before the run
    {
        QSqlQuery query(gauges.db());
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM Gauges")));
        while (query.next()) {
            for (int slot = 0; slot < kGaugeSlots; ++slot)
                startUse[{query.value(kRowKey).toLongLong(), slot}] =
                    query.value(gaugeSlotColumn("Use", slot)).toDouble();
        }
    }

    std::vector<std::unique_ptr<Workstation>> stations;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < count; ++i) {
        stations.push_back(std::make_unique<Workstation>(QString::number(i + 1), path));
        QStringList arguments{QStringLiteral("stress"), stations.back()->home.path(), QString::number(seconds),
                              QString::number(7000 + i), stations.back()->home.filePath(QStringLiteral("stress.log"))};
        if (!fault.isEmpty())
            arguments << fault;
        workers.push_back(startWorker(arguments));
    }

    QStringList anomalies;
    QStringList perWorkstation;
    qint64 operations = 0;
    qint64 refused = 0;
    qint64 busy = 0; // operations told to try again later: the file stayed locked past the busy timeout
    std::map<RowOf, std::vector<Hold>> holds;
    std::map<std::pair<qint64, int>, int> increments; // (RowKey, slot) -> increments reported stored
    std::map<std::pair<RowOf, QString>, Edit> lastEdit;
    std::map<RowOf, qint64> deleted;
    std::map<RowOf, QString> added;
    qint64 editCount = 0;
    qint64 incrementCount = 0;
    // What each workstation reported stored, for the history: uses by clock number, field edits by the value
    // written, rows added by identity, deletions counted.
    std::map<QString, QString> useClocks;                     // clock number -> workstation
    std::map<std::tuple<QString, QString, QString>, int> textEdits; // (table, column, value) -> workstation
    std::map<std::pair<QString, QString>, int> addedBy;       // (table, identity) -> workstation
    std::map<std::pair<QString, int>, int> deletesBy;         // (table, workstation) -> deletions
    for (int i = 0; i < count; ++i) {
        QProcess& worker = *workers[i];
        QVERIFY(worker.waitForFinished((seconds + 240) * 1000));
        const QString output = QString::fromLocal8Bit(worker.readAll());
        if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0)
            anomalies << QStringLiteral("workstation %1 ended badly (%2 %3): %4")
                             .arg(i + 1)
                             .arg(worker.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                              : QStringLiteral("crashed, signal"))
                             .arg(worker.exitCode())
                             .arg(output);
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("operations=(\\d+) refused=(\\d+) busy=(\\d+)")).match(output);
        if (counts.hasMatch()) {
            perWorkstation << QStringLiteral("workstation %1: %2").arg(i + 1).arg(counts.captured(0));
            operations += counts.captured(1).toLongLong();
            refused += counts.captured(2).toLongLong();
            busy += counts.captured(3).toLongLong();
        }
        const QStringList lines = textfile::splitLines(
            QString::fromUtf8(fileBytes(stations[i]->home.filePath(QStringLiteral("stress.log")))));
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            const RowOf row{f.value(1), f.value(2).toLongLong()};
            if (f.at(0) == QLatin1String("hold")) {
                holds[row].push_back({f.at(3).toLongLong(), f.at(4).toLongLong(), i + 1});
            } else if (f.at(0) == QLatin1String("inc")) {
                ++increments[{row.second, f.at(3).toInt()}];
                ++incrementCount;
                useClocks[f.value(5)] = QString::number(i + 1);
            } else if (f.at(0) == QLatin1String("edit")) {
                Edit& last = lastEdit[{row, f.at(3)}];
                const qint64 at = f.at(5).toLongLong();
                if (at > last.at)
                    last = {at, f.at(4), i + 1};
                ++editCount;
                // A calibration date may be the one stored already, which changes nothing; edited texts are new.
                if (!f.at(3).startsWith(QLatin1String("CalDate")))
                    textEdits[{row.first, f.at(3), f.at(4)}] = i + 1;
            } else if (f.at(0) == QLatin1String("delete")) {
                deleted[row] = f.at(3).toLongLong();
                ++deletesBy[{row.first, i + 1}];
            } else if (f.at(0) == QLatin1String("add")) {
                added[row] = f.at(3);
                addedBy[{row.first, f.at(3)}] = i + 1;
            }
        }
    }

    // No row held by two workstations at once.
    qint64 holdCount = 0;
    for (auto& [row, list] : holds) {
        holdCount += qint64(list.size());
        std::sort(list.begin(), list.end(), [](const Hold& a, const Hold& b) { return a.start < b.start; });
        const Hold* latest = nullptr; // the hold that ends last among those seen so far
        for (const Hold& hold : list) {
            if (latest && hold.start < latest->end)
                anomalies << QStringLiteral("%1 row %2 held by workstations %3 and %4 at once")
                                 .arg(row.first)
                                 .arg(row.second)
                                 .arg(latest->ws)
                                 .arg(hold.ws);
            if (!latest || hold.end > latest->end)
                latest = &hold;
        }
    }
    // Every increment counted once; every edit saved still there unless a later one or a delete replaced it.
    const auto exists = [&](const RowOf& row) {
        return gauges
                   .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(row.first, kRowKey), {row.second})
                   .toInt() == 1;
    };
    {
        QSqlQuery query(gauges.db());
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM Gauges")));
        while (query.next()) {
            const qint64 key = query.value(kRowKey).toLongLong();
            for (int slot = 0; slot < kGaugeSlots; ++slot) {
                const auto start = startUse.find({key, slot});
                const double expected = (start == startUse.end() ? 0.0 : start->second) + increments[{key, slot}];
                const double stored = query.value(gaugeSlotColumn("Use", slot)).toDouble();
                if (stored != expected)
                    anomalies << QStringLiteral("Gauges row %1 slot %2: use count %3, expected %4")
                                     .arg(key)
                                     .arg(slot + 1)
                                     .arg(stored)
                                     .arg(expected);
            }
        }
    }
    for (const auto& [where, edit] : lastEdit) {
        const RowOf& row = where.first;
        if (deleted.count(row))
            continue;
        const QVariant stored = gauges.scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(where.second, row.first, kRowKey), {row.second});
        if (stored.toString() != edit.value)
            anomalies << QStringLiteral("%1 row %2 %3 holds \"%4\", the last edit saved (workstation %5) \"%6\"")
                             .arg(row.first)
                             .arg(row.second)
                             .arg(where.second, stored.toString())
                             .arg(edit.ws)
                             .arg(edit.value);
    }
    for (const auto& [row, at] : deleted) {
        Q_UNUSED(at);
        if (exists(row))
            anomalies << QStringLiteral("%1 row %2 reported deleted is still there").arg(row.first).arg(row.second);
    }
    for (const auto& [row, identity] : added) {
        if (!deleted.count(row) && !exists(row))
            anomalies << QStringLiteral("%1 row %2 (%3) reported added is missing")
                             .arg(row.first)
                             .arg(row.second)
                             .arg(identity);
    }
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        const int duplicates = gauges
                                   .scalar(QStringLiteral("SELECT count(*) - count(DISTINCT upper(%1)) FROM %2")
                                               .arg(table->idField, table->table))
                                   .toInt();
        if (duplicates != 0)
            anomalies << QStringLiteral("%1: %2 identities stored twice").arg(table->table).arg(duplicates);
    }
    // Every change reported stored has its entries, by the workstation that made it; no entry describes a change
    // that was not stored.
    for (const auto& [clock, ws] : useClocks) {
        const int entries = gauges
                                .scalar(QStringLiteral("SELECT count(*) FROM History WHERE Action = 'Use' AND "
                                                       "ClockNo = ? AND Station = ?"),
                                        {clock, ws})
                                .toInt();
        if (entries != 1)
            anomalies << QStringLiteral("use counted with clock number %1 (workstation %2) has %3 history entries")
                             .arg(clock, ws)
                             .arg(entries);
    }
    if (const int uses = gauges.scalar(QStringLiteral("SELECT count(*) FROM History WHERE Action = 'Use'")).toInt();
        uses != qint64(useClocks.size()))
        anomalies << QStringLiteral("%1 uses in the history, %2 reported counted").arg(uses).arg(useClocks.size());
    for (const auto& [edit, ws] : textEdits) {
        const auto& [table, column, value] = edit;
        if (gauges
                .scalar(QStringLiteral("SELECT count(*) FROM History WHERE Action = 'Change' AND TableName = ? AND "
                                       "Field = ? AND NewValue = ? AND Station = ?"),
                        {table, column, value, QString::number(ws)})
                .toInt() != 1)
            anomalies << QStringLiteral("%1 %2: the edit saved (workstation %3) \"%4\" has no history entry")
                             .arg(table, column)
                             .arg(ws)
                             .arg(value);
    }
    for (const auto& [row, ws] : addedBy) {
        const TableInfo& table = row.first == gaugesTable().table ? gaugesTable() : jigsTable();
        if (gauges
                .scalar(QStringLiteral("SELECT count(*) FROM History WHERE Action = 'Add' AND TableName = ? AND "
                                       "Identity = ? AND Field = ? AND Station = ?"),
                        {row.first, row.second, table.idField, QString::number(ws)})
                .toInt() < 1) // opening an identity deleted meanwhile adds it once more
            anomalies << QStringLiteral("%1 %2 added (workstation %3) has no history entry")
                             .arg(row.first, row.second)
                             .arg(ws);
    }
    for (const auto& [who, count] : deletesBy) {
        const TableInfo& table = who.first == gaugesTable().table ? gaugesTable() : jigsTable();
        const int kept = gauges
                             .scalar(QStringLiteral("SELECT count(*) FROM History WHERE Action = 'Delete' AND "
                                                    "TableName = ? AND Field = ? AND Station = ?"),
                                     {who.first, table.idField, QString::number(who.second)})
                             .toInt();
        if (kept != count)
            anomalies << QStringLiteral("%1: %2 deletions reported by workstation %3, %4 in the history")
                             .arg(who.first)
                             .arg(count)
                             .arg(who.second)
                             .arg(kept);
    }
    anomalies << replayHistory(gauges, startRows);

    const QString check = integrity(gauges);
    if (check != QLatin1String("ok"))
        anomalies << QStringLiteral("integrity check: ") + check;
    if (const QStringList left = stamps(gauges); !left.isEmpty())
        anomalies << QStringLiteral("stamps left: ") + left.join(QStringLiteral(", "));

    *figures = {operations,
                refused,
                busy,
                holdCount,
                incrementCount,
                editCount,
                qint64(added.size()),
                qint64(deleted.size()),
                anomalies,
                perWorkstation};
}

} // namespace

void ProcessesTest::stress_workstationsOnOneRegister() {
    const int seconds = qEnvironmentVariableIntValue("CORVANE_STRESS_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("CORVANE_STRESS_SECONDS")
                            : 25;
    const int count = qEnvironmentVariableIntValue("CORVANE_STRESS_WORKSTATIONS") > 0
                          ? qEnvironmentVariableIntValue("CORVANE_STRESS_WORKSTATIONS")
                          : 8;
    StressFigures run;
    stress(seconds, count, {}, &run);
    if (QTest::currentTestFailed())
        return;
    qInfo("%d workstations, %d s: %lld operations, %lld holds, %lld increments, %lld edits, %lld adds, %lld deletes, "
          "%lld refusals, %lld busy, %lld anomalies",
          count, seconds, run.operations, run.holds, run.increments, run.edits, run.adds, run.deletes, run.refused,
          run.busy, qint64(run.anomalies.size()));
    if (const QString figures = qEnvironmentVariable("CORVANE_STRESS_FIGURES"); !figures.isEmpty()) {
        QFile out(figures);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
        out.write(QStringLiteral("workstations=%1\nseconds=%2\noperations=%3\nholds=%4\nincrements=%5\nedits=%6\n"
                                 "adds=%7\ndeletes=%8\nrefusals=%9\nbusy=%10\n")
                      .arg(count)
                      .arg(seconds)
                      .arg(run.operations)
                      .arg(run.holds)
                      .arg(run.increments)
                      .arg(run.edits)
                      .arg(run.adds)
                      .arg(run.deletes)
                      .arg(run.refused)
                      .arg(run.busy)
                      .toUtf8());
        out.write(QStringLiteral("anomalies=%1\n").arg(run.anomalies.size()).toUtf8());
        for (const QString& anomaly : run.anomalies)
            out.write((QStringLiteral("anomaly=") + anomaly + QLatin1Char('\n')).toUtf8());
    }
    QVERIFY(run.operations > 0);
    QVERIFY(run.refused > 0); // the workstations did meet on the same rows
    QVERIFY(run.increments > 0 && run.edits > 0 && run.adds > 0 && run.deletes > 0);
    QVERIFY2(run.anomalies.isEmpty(), qPrintable(run.anomalies.mid(0, 20).join(QLatin1Char('\n'))));
}

void ProcessesTest::stress_seededFault_reportedByChecker_data() {
    QTest::addColumn<QString>("fault"); // seeded into every workstation (see the worker)
    QTest::addColumn<QString>("anomaly");
    QTest::addColumn<bool>("onlyThat"); // every anomaly is of that kind: the fault shows nowhere else
    QTest::newRow("stamp written without its condition")
        << QStringLiteral("take-held-rows")
        << QStringLiteral("^(Gauges|Jigs) row \\d+ held by workstations \\d+ and \\d+ at once$") << false;
    QTest::newRow("edit reported saved, never stored")
        << QStringLiteral("unsaved-edits") << QStringLiteral("edit saved \\(workstation \\d+\\)") << true;
    QTest::newRow("history entry for a change never stored")
        << QStringLiteral("history-phantom") << QStringLiteral("^history entry \\d+ .* finds ") << false;
}

// A checker never seen to fail proves nothing: a short run of faulty workstations must be reported with the anomaly
// their fault makes. The fault is in every workstation, as a fault of the program would be: the workstations hamper
// each other at the file (one may wait seconds while another writes), so a single faulty one may do too little in a
// short run for its fault to show.
void ProcessesTest::stress_seededFault_reportedByChecker() {
    QFETCH(QString, fault);
    QFETCH(QString, anomaly);
    QFETCH(bool, onlyThat);
    StressFigures run;
    stress(6, 3, fault, &run);
    if (QTest::currentTestFailed())
        return;
    const QRegularExpression kind(anomaly);
    QVERIFY(kind.isValid());
    const QStringList found = run.anomalies.filter(kind);
    qInfo("%lld operations, %lld anomalies, %lld of the kind the fault makes", run.operations,
          qint64(run.anomalies.size()), qint64(found.size()));
    const QString shown = (run.workstations + run.anomalies.mid(0, 20)).join(QLatin1Char('\n'));
    QVERIFY2(!found.isEmpty(),
             qPrintable(QStringLiteral("%1 operations, anomalies:\n%2").arg(run.operations).arg(shown)));
    if (onlyThat)
        QVERIFY2(found.size() == run.anomalies.size(), qPrintable(shown));
}

// Found by the stress run: a window shows a row without holding it (after an activation, or formerly after an add);
// when the next opening is refused, the window takes the row shown back, and it must then show that row as stored,
// not as it was read before another workstation changed it, or the user's next save is refused as a change made
// elsewhere.
void ProcessesTest::refusedOpen_rowShownTakenBack_showsWhatIsStored() {
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, jigsTable());
    file.addRows({QStringLiteral("J-1"), QStringLiteral("J-2")}, {QString(), QStringLiteral("7")});
    ScriptedDialogs dialogs;
    WindowViews one(jigsTable(), path, QStringLiteral("1"), dialogs);
    WindowViews two(jigsTable(), path, QStringLiteral("2"), dialogs);
    one.activate();
    two.activate();
    QCOMPARE(one.txtId->text(), QStringLiteral("J-1")); // shown, not held
    two.locks->OpenWithLock(QStringLiteral("J-1"));
    QVERIFY(two.display->Edit());
    two.display->setField(QStringLiteral("Location"), QStringLiteral("Shelf 2"));
    QVERIFY(two.display->Update());
    two.locks->releaseOnClose();

    dialogs.answerOk(); // J-2 is held by 7
    one.locks->OpenWithLock(QStringLiteral("J-2"));
    QCOMPARE(file.lockOf(QStringLiteral("J-1")), QStringLiteral("1"));
    QCOMPARE(one.display->value(QStringLiteral("Location")).toString(), QStringLiteral("Shelf 2"));
    QVERIFY(one.display->Edit());
    one.display->setField(QStringLiteral("Comments"), QStringLiteral("checked"));
    QVERIFY(one.display->Update());
    QCOMPARE(file.value(QStringLiteral("J-1"), QStringLiteral("Location")).toString(), QStringLiteral("Shelf 2"));
    QCOMPARE(file.value(QStringLiteral("J-1"), QStringLiteral("Comments")).toString(), QStringLiteral("checked"));
    one.locks->releaseOnClose();
    CORVANE_VERIFY_DIALOGS(dialogs);
}

// ---- one workstation killed, or on a full disk ----

namespace {

const QStringList kOperations{QStringLiteral("save"),       QStringLiteral("add"),    QStringLiteral("delete"),
                              QStringLiteral("clearlocks"), QStringLiteral("repair"), QStringLiteral("transfer"),
                              QStringLiteral("help")};

QStringList helpLines(const QString& generation) {
    QStringList lines;
    for (int i = 0; i < 800; ++i)
        lines << QStringLiteral("generation %1 line %2 of the help text").arg(generation).arg(i);
    return lines;
}

// The rows of both tables without their stamps, one text each, in stored order.
QStringList rowsOf(RawDb& db, const QString& skipIdentity = {}) {
    QStringList rows;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        QSqlQuery query(db.db());
        query.prepare(
            QStringLiteral("SELECT * FROM %1 WHERE %2 <> ? ORDER BY %3").arg(table->table, table->idField, kRowKey));
        query.addBindValue(skipIdentity.isNull() ? QStringLiteral("")
                                                 : skipIdentity); // never NULL: "<> NULL" is no row
        if (!query.exec())
            return {QStringLiteral("cannot read %1").arg(table->table)};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                if (query.record().fieldName(i) != kLockField)
                    values << query.value(i).toString();
            }
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// The six references of a set are always written together: all null, or all the same.
QStringList halfWrittenSets(RawDb& db) {
    QStringList columns;
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << QStringLiteral("ifnull(%1, '<null>')").arg(gaugeSlotColumn("GaugeNo", slot));
    QStringList half;
    QSqlQuery query(db.db());
    query.exec(QStringLiteral("SELECT GaugeID, %1 FROM Gauges").arg(columns.join(QStringLiteral(", "))));
    while (query.next()) {
        for (int slot = 1; slot < kGaugeSlots; ++slot) {
            if (query.value(slot + 1) != query.value(1)) {
                half << query.value(0).toString();
                break;
            }
        }
    }
    return half;
}

// What a workstation was told other than the operation's own question ("Delete") or closing line ("Repair").
QStringList troubleTold(const QString& output) {
    QStringList told = output.split(QLatin1Char('\n')).filter(QStringLiteral("told: "));
    told.removeIf([](const QString& line) {
        return line.contains(QLatin1String("Do you really want to Delete this Record")) ||
               (line.contains(QLatin1String("End of repair procedure!")) &&
                !line.contains(QLatin1String("Repair unsuccessful")));
    });
    return told;
}

} // namespace

void ProcessesTest::renamedElsewhere_saveOrDeleteRefused_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    for (const char* table : {"gauges", "jigs"}) {
        for (const char* action : {"save", "delete"})
            QTest::addRow("%s %s", table, action) << QString::fromLatin1(table) << QString::fromLatin1(action);
    }
}

// A window shows the first row without holding it (as after an activation); another workstation, a process of its
// own, renames that row RENAMED and adds a new row under the old identity. What the window then stores or deletes
// under the identity it shows must reach neither row.
void ProcessesTest::renamedElsewhere_saveOrDeleteRefused() {
    QFETCH(QString, table);
    QFETCH(QString, action);
    const TableInfo& info = table == QLatin1String("jigs") ? jigsTable() : gaugesTable();
    const QString column = table == QLatin1String("jigs") ? QStringLiteral("Location") : QStringLiteral("Loc1");
    TestHome home;
    const QString path = newRegister(home);
    RegisterFile file(path, info);
    file.addRow({{info.idField, QStringLiteral("X-1")}, {column, QStringLiteral("Bay 1")}});
    ScriptedDialogs dialogs;
    WindowViews one(info, path, QStringLiteral("1"), dialogs);
    one.activate();
    QCOMPARE(one.txtId->text(), QStringLiteral("X-1"));

    Workstation other(QStringLiteral("2"), path);
    auto worker = startWorker(
        {QStringLiteral("op"), QStringLiteral("rename-") + table, other.home.path(), QStringLiteral("once")});
    QVERIFY(worker->waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(worker->readAll());
    QVERIFY2(worker->exitCode() == 0 && troubleTold(output).isEmpty(), qPrintable(output));
    QCOMPARE(file.identities(), (QStringList{QStringLiteral("RENAMED"), QStringLiteral("X-1")}));

    dialogs.answerOk();
    if (action == QLatin1String("delete")) {
        QVERIFY(!one.display->Delete());
    } else {
        one.display->setField(column, QStringLiteral("Bay 9"));
        QVERIFY(!one.display->save());
    }
    CORVANE_VERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.lastMessage().title, QStringLiteral("Record Changed"));
    QVERIFY2(dialogs.lastMessage().text.contains(QLatin1String("X-1")), qPrintable(dialogs.lastMessage().text));
    QCOMPARE(file.identities(), (QStringList{QStringLiteral("RENAMED"), QStringLiteral("X-1")}));
    QCOMPARE(file.value(QStringLiteral("RENAMED"), column).toString(), QStringLiteral("Bay 1"));
    QVERIFY(file.isNull(QStringLiteral("X-1"), column));
    QCOMPARE(historyEntries(path, QStringLiteral("Action = 'Delete' OR NewValue = 'Bay 9'")), QStringList());
    // The window shows the row as it is stored now.
    QCOMPARE(one.txtId->text(), QStringLiteral("RENAMED"));
}

void ProcessesTest::setUp(Setup& setup, const QString& op) {
    setup.path = newRegister(setup.home);
    setup.ws = std::make_unique<Workstation>(QStringLiteral("1"), setup.path);
    RegisterFile gauges(setup.path, gaugesTable());
    gauges.exec(QStringLiteral("BEGIN"));
    // Enough sets that a transfer or a repair takes a while; each with all six slots filled.
    for (int i = 1; i <= 3000; ++i) {
        const QString id = i <= 2 ? QStringLiteral("S-%1").arg(i) : QStringLiteral("P-%1").arg(i);
        QVariantMap row{{QStringLiteral("GaugeID"), id}};
        for (int slot = 0; slot < kGaugeSlots; ++slot) {
            row[gaugeSlotColumn("GaugeNo", slot)] = QStringLiteral("seed");
            row[gaugeSlotColumn("Loc", slot)] = QStringLiteral("Bay %1").arg(slot + 1);
            row[gaugeSlotColumn("Use", slot)] = double(i % 17);
            row[gaugeSlotColumn("CalDate", slot)] = QStringLiteral("2025-03-0%1").arg(slot + 1);
        }
        gauges.addRow(row);
    }
    for (int i = 1; i <= 3; ++i)
        gauges.exec(QStringLiteral("INSERT INTO Jigs (JigID, Location) VALUES (?, 'Shelf')"),
                    {QStringLiteral("J-%1").arg(i)});
    gauges.exec(QStringLiteral("COMMIT"));
    if (op == QLatin1String("clearlocks")) {
        for (const TableInfo* table : {&gaugesTable(), &jigsTable()})
            gauges.exec(QStringLiteral("UPDATE %1 SET %2 = 'X'").arg(table->table, kLockField));
    }
    QVERIFY(textfile::writeLines(setup.ws->home.filePath(homefile::kHelpText), helpLines(QStringLiteral("0"))).ok());
    if (op == QLatin1String("transfer")) {
        if (m_transferred.isEmpty()) {
            auto worker = startWorker(
                {QStringLiteral("op"), QStringLiteral("transfer"), setup.ws->home.path(), QStringLiteral("once")});
            QVERIFY(worker->waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(worker->readAll());
            QVERIFY2(output.contains(QLatin1String("done")) && !output.contains(QLatin1String("told: ")),
                     qPrintable(output));
            m_transferred = setup.ws->home.read(QStringLiteral("Gauges.csv"));
            QVERIFY(m_transferred.size() > 100000);
        } else {
            setup.ws->home.write(QStringLiteral("Gauges.csv"), m_transferred);
        }
    }
    setup.before = rowsOf(gauges);
}

QStringList ProcessesTest::judge(Setup& setup, const QString& op) {
    QStringList wrong;
    RawDb db(setup.path);
    if (const QString check = integrity(db); check != QLatin1String("ok"))
        wrong << QStringLiteral("integrity check: ") + check;
    if (const QStringList half = halfWrittenSets(db); !half.isEmpty())
        wrong << QStringLiteral("half-written sets: ") + half.join(QStringLiteral(", "));
    // Only the workstation's own stamp may stay (and, before Clear Locks ran, the seeded ones).
    for (const QString& stamp : stamps(db)) {
        if (!stamp.endsWith(QLatin1String("=1")) &&
            !(op == QLatin1String("clearlocks") && stamp.endsWith(QLatin1String("=X"))))
            wrong << QStringLiteral("a stamp of another workstation: ") + stamp;
    }
    if (op == QLatin1String("clearlocks")) {
        // One table at a time, each in one step.
        for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
            const QStringList kinds =
                db.column(QStringLiteral("SELECT DISTINCT ifnull(%1, '') FROM %2").arg(kLockField, table->table));
            if (kinds.size() != 1)
                wrong << QStringLiteral("%1 half cleared: %2").arg(table->table, kinds.join(QLatin1Char(',')));
        }
    }
    // The rows the operation does not touch stay exactly as they were.
    QStringList now = rowsOf(db, op == QLatin1String("save") ? QStringLiteral("S-1") : QString());
    QStringList before = setup.before;
    if (op == QLatin1String("save") && !before.isEmpty())
        before.removeFirst(); // S-1, the first row
    if (op == QLatin1String("add") || op == QLatin1String("delete")) {
        // Rows this workstation added (and S-2, which the delete once removes) are judged above.
        const auto ours = [](const QString& row) {
            return row.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1Char('A')) ||
                   row.section(QLatin1Char('|'), 1, 1).startsWith(QLatin1Char('D')) ||
                   row.section(QLatin1Char('|'), 1, 1) == QLatin1String("S-2");
        };
        now.removeIf(ours);
        before.removeIf(ours);
    }
    if (now != before)
        wrong << QStringLiteral("rows the operation does not touch have changed");

    if (op == QLatin1String("transfer")) {
        const QByteArray file = setup.ws->home.read(QStringLiteral("Gauges.csv"));
        // Whole: every line of the register there once, whatever the order the window was in.
        const auto lines = [](const QByteArray& bytes) {
            QList<QByteArray> all = bytes.split('\n');
            std::sort(all.begin() + 1, all.end());
            return all;
        };
        if (file.size() != m_transferred.size() || lines(file) != lines(m_transferred))
            wrong << QStringLiteral("the transfer file is not whole (%1 of %2 bytes)")
                         .arg(file.size())
                         .arg(m_transferred.size());
    }
    if (op == QLatin1String("help")) {
        const QStringList lines =
            textfile::readLines(setup.ws->home.filePath(homefile::kHelpText)).value_or(QStringList());
        const QString generation = lines.value(0).section(QLatin1Char(' '), 1, 1);
        if (lines != helpLines(generation))
            wrong << QStringLiteral("the help file is not whole (%1 lines)").arg(lines.size());
    }
    if (op == QLatin1String("repair")) {
        const QDir folder = QFileInfo(setup.path).dir();
        for (const QString& name : folder.entryList({QStringLiteral("*.backup-*")}, QDir::Files)) {
            if (name.endsWith(QLatin1String("-journal")))
                continue;
            RawDb backup(folder.filePath(name));
            if (integrity(backup) != QLatin1String("ok") || rowsOf(backup) != setup.before)
                wrong << QStringLiteral("the backup copy %1 is not the register as it was").arg(name);
        }
    }
    if (checkLocation(setup.path).kind != Location::Register)
        wrong << QStringLiteral("the register cannot be opened: ") + checkLocation(setup.path).message;
    return wrong;
}

// Files in the register's folder and the workstation's home that no part of the program made on purpose.
QStringList ProcessesTest::strayFiles(Setup& setup) {
    static const QRegularExpression known(
        QStringLiteral("^(Corvane\\.mdb(-journal|\\.backup-[-0-9]+(-journal)?)?|CorvanePos\\.ini|CorvaneLock\\.ini|"
                       "CorvaneHelp\\.txt|Gauges\\.csv)$"));
    QStringList stray;
    for (const QString& folder : {setup.home.path(), setup.ws->home.path()}) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (!known.match(name).hasMatch())
                stray << name;
        }
    }
    return stray;
}

void ProcessesTest::killed_midOperation_data() {
    QTest::addColumn<QString>("op");
    for (const QString& op : kOperations)
        QTest::newRow(qPrintable(op)) << op;
}

void ProcessesTest::killed_midOperation() {
    QFETCH(QString, op);
    Setup setup;
    setUp(setup, op);
    if (QTest::currentTestFailed())
        return;
    QRandomGenerator random(quint32(qHash(op)));
    QStringList stray;
    for (int round = 0; round < 5; ++round) {
        auto worker = startWorker({QStringLiteral("op"), op, setup.ws->home.path(), QStringLiteral("loop")});
        QString output;
        while (!output.contains(QLatin1String("ready")) && worker->state() == QProcess::Running) {
            worker->waitForReadyRead(1000);
            output += QString::fromLocal8Bit(worker->readAll());
        }
        QVERIFY2(output.contains(QLatin1String("ready")), qPrintable(output));
        QThread::msleep(20 + random.bounded(400));
        worker->kill();
        QVERIFY(worker->waitForFinished(30000));
        output += QString::fromLocal8Bit(worker->readAll());
        QVERIFY2(worker->exitStatus() == QProcess::CrashExit, qPrintable(output)); // killed, still working
        const QStringList told = troubleTold(output);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));

        const QStringList wrong = judge(setup, op);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(wrong.join(QLatin1Char('\n')))));
        clearLocksAt(*setup.ws);
        RawDb db(setup.path);
        QCOMPARE(stamps(db), QStringList());
        if (op == QLatin1String("clearlocks")) {
            for (const TableInfo* table : {&gaugesTable(), &jigsTable()})
                db.exec(QStringLiteral("UPDATE %1 SET %2 = 'X'").arg(table->table, kLockField));
        }
        stray << strayFiles(setup);
    }
    // What a killed workstation left behind confuses nobody: the operation then runs to its end as ever.
    auto again = startWorker({QStringLiteral("op"), op, setup.ws->home.path(), QStringLiteral("once")});
    QVERIFY(again->waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(again->readAll());
    QVERIFY2(again->exitStatus() == QProcess::NormalExit && again->exitCode() == 0, qPrintable(output));
    QVERIFY2(troubleTold(output).isEmpty(), qPrintable(output));
    const QStringList wrong = judge(setup, op);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    if (!stray.isEmpty())
        qInfo("%s: left by killed workstations: %s", qPrintable(op), qPrintable(stray.join(QStringLiteral(", "))));
}

void ProcessesTest::fullDisk_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("limit"); // "none", bytes, or the size of the "register" / "transfer" file over 2^n
    const QList<QStringList> cases{
        {"save", "0"},   {"save", "6000"},         {"add", "0"},        {"add", "6000"},
        {"delete", "0"}, {"delete", "6000"},       {"clearlocks", "0"}, {"clearlocks", "6000"},
        {"repair", "0"}, {"repair", "register/2"}, {"transfer", "0"},   {"transfer", "transfer/2"},
        {"help", "0"},   {"help", "10000"},
    };
    for (const QStringList& c : cases)
        QTest::addRow("%s at %s", qPrintable(c.at(0)), qPrintable(c.at(1))) << c.at(0) << c.at(1);
}

void ProcessesTest::fullDisk() {
    QFETCH(QString, op);
    QFETCH(QString, limit);
    Setup setup;
    setUp(setup, op);
    if (QTest::currentTestFailed())
        return;
    qint64 bytes = limit.toLongLong();
    if (limit.contains(QLatin1Char('/'))) {
        const qint64 size =
            limit.startsWith(QLatin1String("register")) ? QFileInfo(setup.path).size() : qint64(m_transferred.size());
        bytes = size / limit.section(QLatin1Char('/'), 1).toLongLong();
    }
    const QStringList before = rowsOf(*std::make_unique<RawDb>(setup.path));

    auto worker =
        startWorker({QStringLiteral("op"), op, setup.ws->home.path(), QStringLiteral("once"), QString::number(bytes)});
    QVERIFY(worker->waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(worker->readAll());
    QVERIFY2(worker->exitStatus() == QProcess::NormalExit && worker->exitCode() == 0, qPrintable(output));
    const QString during = output.section(QStringLiteral("done"), 0, 0);
    // The failure was told, and nothing said it had worked.
    const QStringList told = during.split(QLatin1Char('\n')).filter(QStringLiteral("told: "));
    QVERIFY2(!told.isEmpty(), qPrintable(op + QStringLiteral(" reported nothing: ") + output));
    if (op == QLatin1String("repair")) {
        QVERIFY2(told.size() > 1 || !told.at(0).contains(QLatin1String("End of repair procedure")), qPrintable(output));
    }

    // Nothing changed: the rows, the files.
    const QStringList wrong = judge(setup, op);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n')) + QLatin1Char('\n') + output));
    {
        RawDb db(setup.path);
        QStringList after = rowsOf(db);
        QVERIFY2(after == before,
                 qPrintable(QStringLiteral("the rows changed although the failure was told\n") + output));
    }
    if (op == QLatin1String("help"))
        QCOMPARE(textfile::readLines(setup.ws->home.filePath(homefile::kHelpText)).value_or(QStringList()),
                 helpLines(QStringLiteral("0")));
    if (op == QLatin1String("clearlocks")) {
        RawDb db(setup.path);
        QCOMPARE(stamps(db).filter(QRegularExpression(QStringLiteral("=X$"))).size(), before.size());
    }
    clearLocksAt(*setup.ws);
    RawDb db(setup.path);
    QCOMPARE(stamps(db), QStringList());
    const QStringList stray = strayFiles(setup);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(", "))));
}

QTEST_MAIN(ProcessesTest)
#include "tst_processes.moc"
