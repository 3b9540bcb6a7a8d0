// SPDX-License-Identifier: MIT
// The calibration records on a large register: a record saved, a gauge's records opened, "calibrated with this
// gauge" for a master used 20,000 times, and a 10 MB certificate in and out, each through the records' own calls,
// next to the same statements in the sqlite3 shell. The first entry fills the register with ten records of five
// points per set (1,000,000 records and 5,000,000 points at 100,000 sets) when it holds none, in one statement per
// table.

#include "Bench.h"
#include "records/CalibrationRecords.h"
#include "records/RecordView.h"
#include "records/RegisterConnection.h"
#include "store/Engine.h"
#include "store/Register.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace corvane::bench {

namespace {

// fillRecords multiplies the highest set key by this: at 100,000 sets it writes ten records to
// each set, 1,000,000 in all.
constexpr int kRecordsPerSet = 10;
// newRecord and shellSave read this, but fillRecords writes its five points from its own VALUES
// list of 1 to 5, so changing it alone leaves the filled register unchanged.
constexpr int kPointsPerRecord = 5;
// Every fiftieth record was measured against the busy master: 20,000 records of a million.
constexpr int kBusyMasterEvery = 50;
// certificatePath writes whole parts until at least this many bytes are in the file.
constexpr qint64 kCertificateSize = 10 * 1024 * 1024;

// The view the records' calls run on, kept by the bench (not a static: it must go before the application does).
RegisterConnection connectionOf(Bench& b) {
    // The view is made on the first call and reused by every later entry and round; a failed
    // Refresh stops the whole run.
    if (!b.recordsView) {
        b.recordsView = std::make_unique<RecordView>(gaugesTable());
        b.recordsView->setThisLock(QStringLiteral("B"));
        b.recordsView->setDatabaseName(b.path);
        if (!b.recordsView->Refresh())
            qFatal("cannot open %s", qPrintable(b.path));
    }
    return b.recordsView->registerConnection();
}

// The master sets the entries use: a busy master (used by every fiftieth record) and the master of the saves, both
// calibrated today on a 12-month plan, each in slot 1 of a set of its own.
qint64 masterSet(Bench& b, const QString& identity) {
    // The identity is looked up first, so a later call for the same master finds the set the first
    // call made and adds no row.
    const QVariant key = b.raw->scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = ?"), {identity});
    if (key.isValid() && !key.isNull())
        return key.toLongLong();
    // The reference is the identity with "-REF" appended, which is how newRecord and shellSave
    // name the save master and fillRecords names the busy one.
    b.raw->exec(
        QStringLiteral("INSERT INTO Gauges (GaugeID, GaugeNo1, CalDate1, IntervalMonths1, Use1, Lock) "
                       "VALUES (?, ?, ?, 12, 0, '')"),
        QVariantList{identity, QString(identity + QStringLiteral("-REF")), QDate::currentDate().toString(Qt::ISODate)});
    // The lookup is repeated to read the key the inserted row got.
    return masterSet(b, identity);
}

void fillRecords(Bench& b) {
    // Any record at all skips the fill, so every entry can call this in its setup and only the
    // first run on an empty register pays for it.
    if (b.raw->scalar(QStringLiteral("SELECT count(*) FROM CalRecords")).toLongLong() > 0)
        return;
    // The busy master is made before the highest key is read, so its own set is among those that
    // get records.
    const qint64 busy = masterSet(b, QStringLiteral("BENCH-MASTER-BUSY"));
    QElapsedTimer timer;
    timer.start();
    // The highest key stands for the number of sets; any number whose remainder plus one names no
    // Gauges row is dropped by the join.
    const qint64 sets = b.raw->scalar(QStringLiteral("SELECT max(RowKey) FROM Gauges")).toLongLong();
    // Example with 100,000 sets: number 250,003 goes to set 1 + 250,003 % 100,000 = 50,004, dated
    // 1803 days after 2006-01-01 (250,003 % 7300), and every 23rd number is marked Fail as found.
    b.raw->exec(QStringLiteral("BEGIN"));
    // Records in stored order over the sets, ten each, the dates over twenty years.
    b.raw->exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                    "INSERT INTO CalRecords (SetKey, Slot, Identity, GaugeRef, Calibrated, RecordedAt, Station, "
                    "Login, Technician, Laboratory, CertificateNo, Procedure, Temperature, Humidity, Notes, AsFound, "
                    "Adjusted, AsLeft, Supersedes, UseAtCal) "
                    "SELECT g.RowKey, 1, g.GaugeID, coalesce(g.GaugeNo1, ''), date('2006-01-01', '+' || (n.i % 7300) "
                    "|| ' days'), '2026-01-01T00:00:00.000Z', 'B', 'bench', 'T' || (n.i % 40), '', 'C-' || n.i, "
                    "'WI-7', 20.0, 45.0, '', CASE WHEN n.i % 23 = 0 THEN 'Fail' ELSE 'Pass' END, 0, 'Pass', NULL, 0 "
                    "FROM n JOIN Gauges g ON g.RowKey = 1 + n.i % ?"),
                {sets * kRecordsPerSet, sets});
    // Five rows per record, with nominal 10·k, limits ±0.02 and an as-found reading 0.001 above
    // nominal, so every point passes.
    b.raw->exec(QStringLiteral("WITH p(k) AS (VALUES (1), (2), (3), (4), (5)) "
                               "INSERT INTO CalPoints (Record, Position, Measured, Nominal, Lower, Upper, Unit, "
                               "AsFound, AsLeft, Result) SELECT r.RowKey, p.k, 'Length ' || p.k, 10 * p.k, "
                               "10 * p.k - 0.02, 10 * p.k + 0.02, 'mm', 10 * p.k + 0.001, NULL, 'Pass' "
                               "FROM CalRecords r, p ORDER BY r.RowKey, p.k"));
    // Records whose key is a multiple of 50 name the busy master; the others name set 1 + key·7 %
    // sets, so key 3 with 100,000 sets gives set 22. %1 is put into the text, while the two ? are
    // bound.
    b.raw->exec(QStringLiteral("INSERT INTO CalMasters (Record, Position, Reference, Outside, MasterSet, MasterSlot, "
                               "MasterRecord, CertificateNo, DueDate) SELECT r.RowKey, 1, CASE WHEN r.RowKey % %1 = 0 "
                               "THEN 'BENCH-MASTER-BUSY-REF' ELSE 'M' END, 0, CASE WHEN r.RowKey % %1 = 0 THEN ? ELSE "
                               "1 + r.RowKey * 7 % ? END, 1, NULL, 'MC-1', '2030-01-01' FROM CalRecords r")
                    .arg(kBusyMasterEvery),
                {busy, sets});
    // All three inserts are kept or lost together.
    b.raw->exec(QStringLiteral("COMMIT"));
    // The count printed is computed from the sets, not read back.
    std::printf("  filled %lld records of %d points in %.1f s\n", static_cast<long long>(sets * kRecordsPerSet),
                kPointsPerRecord, timer.elapsed() / 1000.0);
    std::fflush(stdout);
}

// A gauge set with a reference in slot 1 that nobody holds, the i-th of them.
qint64 gaugeSet(Bench& b, int i) {
    // The stride of 97 spreads the rounds over the sets. Round 3 takes the 292nd qualifying set in
    // key order. Bench masters and locked sets are left out.
    return b.raw
        ->scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeNo1 IS NOT NULL AND (Lock IS NULL OR Lock = '') "
                                "AND GaugeID NOT LIKE 'BENCH-%' ORDER BY RowKey LIMIT 1 OFFSET ?"),
                 {i * 97})
        .toLongLong();
}

CalibrationRecord newRecord(Bench& b, int i) {
    CalibrationRecord record;
    record.set = gaugeSet(b, i);
    record.slot = 0;
    record.calibrated = QDate::currentDate();
    record.technician = QStringLiteral("Bench");
    record.certificateNo = QStringLiteral("B-%1").arg(i);
    // Every point passes: as found is 0.001 from nominal and the limits are ±0.02.
    for (int k = 1; k <= kPointsPerRecord; ++k)
        record.points << TestPoint{QStringLiteral("Length %1").arg(k),
                                   10.0 * k,
                                   10.0 * k - 0.02,
                                   10.0 * k + 0.02,
                                   QStringLiteral("mm"),
                                   10.0 * k + 0.001,
                                   std::nullopt};
    // This reference belongs to the BENCH-MASTER-SAVE set the setup makes.
    record.masters << MasterUse{QStringLiteral("BENCH-MASTER-SAVE-REF"), false, {}, {}, 0, -1, {}};
    return record;
}

// The shell's side of a save: the same rows in one transaction.
QString shellSave(Bench& b, int i) {
    // gaugeSet with the same i makes round i of the shell work on the same set as round i of the
    // save.
    const qint64 set = gaugeSet(b, i);
    // BEGIN IMMEDIATE takes the write lock before the reads, so reads and writes sit in one locked
    // transaction.
    QString script = QStringLiteral("BEGIN IMMEDIATE;\n"
                                    "SELECT Lock, GaugeID, GaugeNo1, CalDate1, Use1 FROM Gauges WHERE RowKey = %1;\n"
                                    "SELECT RowKey, GaugeID FROM Gauges WHERE GaugeNo1 = 'BENCH-MASTER-SAVE-REF' "
                                    "COLLATE NOCASE;\n"
                                    "INSERT INTO CalRecords (SetKey, Slot, Calibrated, AsFound, AsLeft) VALUES (%1, 1, "
                                    "date('now'), 'Pass', 'Pass');\n")
                         .arg(set);
    for (int k = 1; k <= kPointsPerRecord; ++k)
        script += QStringLiteral("INSERT INTO CalPoints (Record, Position, Measured) VALUES (last_insert_rowid(), %1, "
                                 "'Length');\n")
                      .arg(k);
    // The master row goes to the newest record by max(RowKey).
    script += QStringLiteral("INSERT INTO CalMasters (Record, Position, Reference) SELECT max(RowKey), 1, 'M' FROM "
                             "CalRecords;\n"
                             "UPDATE Gauges SET CalDate1 = date('now') WHERE RowKey = %1;\n"
                             "INSERT INTO History (Identity, Action) VALUES ('bench', 'Calibrate');\n"
                             "COMMIT;\n")
                  .arg(set);
    return script;
}

// The file is written once per home folder and reused by later rounds and runs. Each part starts
// with a PDF header and is padded with 'x'.
QString certificatePath(Bench& b) {
    const QString path = QDir(b.home).filePath(QStringLiteral("certificate.pdf"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QByteArray part("%PDF-1.4\n");
        part.resize(kCertificatePart, 'x');
        // Whole parts are written while fewer than kCertificateSize bytes are out, so the last
        // part can carry the total past it.
        for (qint64 written = 0; written < kCertificateSize; written += part.size())
            file.write(part);
    }
    return path;
}

// A generated record without a certificate, the i-th.
qint64 recordWithout(int i) {
    // Round 0 uses record 1000 and round 1 uses 1013.
    return 1000 + i * 13;
}

// Printed after each certificate round to show what the transfer leaves resident.
void printMemory(const char* what) {
    std::printf("  resident memory after %s: %.0f MB\n", what, residentMb());
    std::fflush(stdout);
}

} // namespace

std::vector<Entry> recordsEntries() {
    // Counts the attaches in this run, so each round attaches to a different record.
    static int certificateRound = 0;
    return {
        {QStringLiteral("Calibration record saved (5 points, 1 master)"), 20,
         [](Bench& b) {
             // The save master is made in setup, so its lookup is not timed.
             fillRecords(b);
             masterSet(b, QStringLiteral("BENCH-MASTER-SAVE"));
         },
         [](Bench& b, int i) {
             CalibrationRecord record = newRecord(b, i);
             // A failed save stops the run with the problem's text instead of being timed.
             if (const Outcome saved = saveRecord(connectionOf(b), record, std::nullopt, QDate::currentDate());
                 !saved.ok())
                 qFatal("%s", qPrintable(saved.problem().text));
         },
         shellSave},
        {QStringLiteral("A gauge's records opened (list and newest record)"), 50, fillRecords,
         [](Bench& b, int i) {
             // Round i opens set 1 + i·1009 mod b.rows: with 100,000 rows, round 2 opens set 2019.
             // The shell side reads the same set.
             const qint64 set = 1 + (i * 1009) % b.rows;
             const Result<QList<RecordLine>> lines = recordsOf(connectionOf(b), set, 0);
             if (!lines.ok())
                 qFatal("%s", qPrintable(lines.problem().text));
             // Only the first line's record is read in full, as the shell reads the points of the
             // set's highest record. The sum in b.sink keeps the result in use.
             if (!lines->isEmpty())
                 b.sink += readRecord(connectionOf(b), lines->first().key)->points.size();
         },
         [](Bench& b, int i) {
             const qint64 set = 1 + (i * 1009) % b.rows;
             return QStringLiteral("SELECT * FROM CalRecords WHERE SetKey = %1 AND Slot = 1 ORDER BY RowKey DESC;\n"
                                   "SELECT * FROM CalPoints WHERE Record = (SELECT max(RowKey) FROM CalRecords WHERE "
                                   "SetKey = %1 AND Slot = 1) ORDER BY Position;\n")
                 .arg(set);
         }},
        {QStringLiteral("Calibrated with this gauge (a master used 20,000 times)"), 5, fillRecords,
         [](Bench& b, int) {
             // The fill has already made this master, so here it is only a lookup.
             const qint64 busy = masterSet(b, QStringLiteral("BENCH-MASTER-BUSY"));
             const Result<QList<RecordLine>> lines = calibratedWith(connectionOf(b), busy, 0, QDate());
             if (!lines.ok())
                 qFatal("%s", qPrintable(lines.problem().text));
             b.sink += lines->size();
         },
         [](Bench& b, int) {
             // The key is looked up again while the script is built, so it matches the set the
             // timed call used.
             return QStringLiteral("SELECT r.* FROM CalMasters m JOIN CalRecords r ON r.RowKey = m.Record WHERE "
                                   "m.MasterSet = %1 AND m.MasterSlot = 1 ORDER BY r.RowKey DESC;\n")
                 .arg(masterSet(b, QStringLiteral("BENCH-MASTER-BUSY")));
         }},
        {QStringLiteral("10 MB certificate in (attached to a record)"), 3, fillRecords,
         [](Bench& b, int) {
             // The same file is checked again in every round before it is attached.
             const Result<CertificateFile> file = checkCertificateFile(certificatePath(b));
             if (!file.ok())
                 qFatal("%s", qPrintable(file.problem().text));
             if (const Outcome attached = attachCertificate(connectionOf(b), recordWithout(certificateRound++), *file);
                 !attached.ok())
                 qFatal("%s", qPrintable(attached.problem().text));
             printMemory("a certificate in");
         },
         [](Bench& b, int i) {
             // The negative record key -(i+1) and the ROLLBACK leave the register as it was, so
             // only the read and insert are timed.
             return QStringLiteral("BEGIN IMMEDIATE;\nINSERT INTO CertificateParts (Record, Part, Bytes) VALUES (-%1, "
                                   "0, readfile(%2));\nROLLBACK;\n")
                 .arg(i + 1)
                 .arg(quoted(certificatePath(b)));
         }},
        {QStringLiteral("10 MB certificate out (to a file)"), 3, fillRecords,
         [](Bench& b, int) {
             // Truncate makes each round write into an empty file.
             QFile out(QDir(b.home).filePath(QStringLiteral("certificate-out.pdf")));
             if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                 qFatal("cannot write the certificate");
             // The lowest record holding a certificate, which can be one attached by the entry
             // above.
             const qint64 record =
                 b.raw->scalar(QStringLiteral("SELECT min(Record) FROM CalCertificates")).toLongLong();
             if (const Outcome written = writeCertificate(connectionOf(b), record, out); !written.ok())
                 qFatal("%s", qPrintable(written.problem().text));
             printMemory("a certificate out");
         },
         [](Bench& b, int) {
             // writefile and readfile are functions of the sqlite3 shell. The parts are read in
             // order.
             return QStringLiteral("SELECT writefile(%1, Bytes) FROM CertificateParts WHERE Record = (SELECT "
                                   "min(Record) FROM CalCertificates) ORDER BY Part;\n")
                 .arg(quoted(QDir(b.home).filePath(QStringLiteral("shell-certificate-out.pdf"))));
         }},
    };
}

} // namespace corvane::bench
