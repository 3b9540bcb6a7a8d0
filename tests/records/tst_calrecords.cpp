// SPDX-License-Identifier: MIT
// Calibration records: results computed from the readings, masters checked at the moment of use, a record stored
// whole or not at all under its set's lock, corrections that supersede, the certificate's bytes in and out, and the
// chain of masters both ways.

#include "common/RegisterFile.h"
#include "common/TestClock.h"
#include "common/TestHome.h"
#include "records/CalibrationRecords.h"
#include "records/RecordView.h"
#include "records/RegisterConnection.h"
#include "store/Refusals.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

// Registers the optional types with Qt's meta-type system so QTest::addColumn and QFETCH can carry
// them through the data-driven rows below.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<CalResult>)

namespace {

// Fixed "today" for every save: saveRecord gets it as the current date, the record helper uses it
// as the calibration day, and M-2's due date of 2026-01-01 is already past on it.
const QDate kToday(2026, 12, 14);

// A register of the run's kind with a gauge G-1 (slot 1 of set S-1, 50 uses) and two masters on a 12-month plan:
// M-1 calibrated 2026-06-01 and M-2 calibrated 2025-01-01 (overdue since 2026-01-01); a view holding stamp "A".
struct Records {
    // The initializers depend on each other (home, then path, then file, then view), and C++ runs
    // them in member declaration order, so the members below must stay declared in that order.
    Records() : path(newRegister(home)), file(path), view(gaugesTable()) {
        // Any problem the view reports is printed, so a failing check shows the register's own
        // text.
        view.setProblemHandler([](const Problem& problem) { qWarning("%s", qPrintable(problem.text)); });
        // Stamp "A" is this workstation's lock; the workstation-stamp test sets the set's lock to
        // "B" and back to "A" against it.
        view.setThisLock(QStringLiteral("A"));
        // The rows are written straight into the file before the view opens it, so Refresh sees
        // them.
        file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("S-1")},
                     {QStringLiteral("GaugeNo1"), QStringLiteral("G-1")},
                     {QStringLiteral("Use1"), 50.0},
                     {QStringLiteral("CalDate1"), QStringLiteral("2026-01-10")},
                     {QStringLiteral("IntervalMonths1"), 12.0}});
        file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("MASTERS")},
                     {QStringLiteral("GaugeNo1"), QStringLiteral("M-1")},
                     {QStringLiteral("CalDate1"), QStringLiteral("2026-06-01")},
                     {QStringLiteral("IntervalMonths1"), 12.0},
                     {QStringLiteral("GaugeNo2"), QStringLiteral("M-2")},
                     {QStringLiteral("CalDate2"), QStringLiteral("2025-01-01")},
                     {QStringLiteral("IntervalMonths2"), 12.0}});
        view.setDatabaseName(path);
        // Nothing else in a test can work without an open register, so the whole run stops here.
        if (!view.Refresh())
            qFatal("the register did not open");
        // The keys are looked up only after both rows exist; keyOf yields 0 for an identity with
        // no row, because an empty QVariant converts to 0.
        set = keyOf(QStringLiteral("S-1"));
        masters = keyOf(QStringLiteral("MASTERS"));
    }
    qint64 keyOf(const QString& identity) {
        // The identity is bound as a parameter, not spliced into the SQL.
        return file.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = ?"), {identity}).toLongLong();
    }
    // Every register call in the tests goes through the connection the view hands out.
    RegisterConnection connection() const { return view.registerConnection(); }
    // A passing record of G-1 with one point and master M-1.
    CalibrationRecord record(double asFound = 10.01, std::optional<double> asLeft = std::nullopt) const {
        CalibrationRecord r;
        r.set = set;
        // Slot 0 is the set's first gauge, the one whose columns end in 1 (GaugeNo1, CalDate1,
        // UseAtCal1).
        r.slot = 0;
        r.gaugeRef = QStringLiteral("G-1");
        r.calibrated = kToday;
        r.technician = QStringLiteral("J. Smith");
        r.certificateNo = QStringLiteral("C-100");
        // One point with limits 9.98 and 10.02 in mm.
        r.points << TestPoint{QStringLiteral("Length"), 10.0, 9.98, 10.02, QStringLiteral("mm"), asFound, asLeft};
        // The reference is given in lower case on purpose; the register holds "M-1", and
        // readRecord hands back "M-1", so the lookup ignores letter case.
        r.masters << MasterUse{QStringLiteral("m-1"), false, {}, {}, 0, -1, {}};
        return r;
    }
    // Every save uses kToday as the current date and the test clock, so dates and History entries
    // are fixed.
    Outcome save(CalibrationRecord& r, const std::optional<CertificateFile>& certificate = std::nullopt) {
        return saveRecord(connection(), r, certificate, kToday, clock);
    }
    int count(const QString& table) {
        // The table name is spliced in with arg; it is only ever called with the fixed table names
        // of these tests.
        return file.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
    // Makes every later insert into the table fail on the register's engine.
    void refuseInserts(const QString& table) {
        // On a server engine a CHECK (false) constraint marked NOT VALID skips the rows already
        // there but fails every new insert; on the file engine a BEFORE INSERT trigger aborts each
        // insert instead.
        if (onServer())
            file.exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refused CHECK (false) NOT VALID").arg(table));
        else
            file.exec(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END")
                          .arg(table));
    }
    // Returns the full path, which checkCertificateFile needs.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        home.write(name, bytes);
        return home.filePath(name);
    }

    TestHome home;
    QString path;
    RegisterFile file;
    RecordView view;
    TestClock clock;
    // Both keys stay 0 until the constructor looks them up.
    qint64 set = 0;
    qint64 masters = 0;
};

// Starts with a PDF header so the content is taken as a PDF whatever the file's name, then pads
// with a repeating byte pattern until the size is reached. The loop starts at the header's length,
// so pdfBytes(3000) is exactly 3000 bytes; a size below the header's 9 bytes still gives the whole
// header.
QByteArray pdfBytes(qsizetype size) {
    QByteArray bytes("%PDF-1.4\n");
    bytes.reserve(size);
    for (qsizetype i = bytes.size(); i < size; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

} // namespace

// QtTest runs these slots in declared order, and each *_data slot supplies the rows for the slot
// of the same name without it.
class CalRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void results_computedFromReadings_data();
    void results_computedFromReadings();
    void passingRecord_storedWholeAndStampsTheSlot();
    void failingRecord_leavesTheCalibrationDate();
    void masters_checkedOnTheCalibrationDate_data();
    void masters_checkedOnTheCalibrationDate();
    void refusedWrite_leavesNothing_data();
    void refusedWrite_leavesNothing();
    void otherWorkstationsStamp_refusesTheRecord();
    void supersede_newestCountsAndBothStay();
    void certificate_bytesAndHashBackOut();
    void certificateFile_refusedByKindAndSize_data();
    void certificateFile_refusedByKindAndSize();
    void traceability_bothWays();
};

void CalRecordsTest::results_computedFromReadings_data() {
    QTest::addColumn<std::optional<double>>("asFound");
    QTest::addColumn<std::optional<double>>("asLeft");
    // Each row expects the as-found result, "adjusted" or "-", and the as-left result, or "none"
    // when no results come back.
    QTest::addColumn<QString>("expected"); // "found/adjusted/left", or "none"
    using R = std::optional<double>;
    // Limits 9.98 .. 10.02 on the first point; a second point 0 .. 1 read 0.5 as found.
    QTest::newRow("inside") << R(10.0) << R() << "Pass/-/Pass";
    QTest::newRow("lower limit included") << R(9.98) << R() << "Pass/-/Pass";
    QTest::newRow("upper limit included") << R(10.02) << R() << "Pass/-/Pass";
    // 10.0201 is above the upper limit 10.02, so the point fails; without an as-left reading the
    // as-left result repeats as found.
    QTest::newRow("just above") << R(10.0201) << R() << "Fail/-/Fail";
    QTest::newRow("adjusted into limits") << R(10.05) << R(10.0) << "Fail/adjusted/Pass";
    QTest::newRow("adjusted, still out") << R(10.05) << R(10.03) << "Fail/adjusted/Fail";
    // An as-left reading marks the record adjusted even when the point passed as found, and 9.9 is
    // below 9.98, so it fails as left.
    QTest::newRow("adjusted out of limits") << R(10.0) << R(9.9) << "Pass/adjusted/Fail";
    // The second point has its reading, yet one point without an as-found reading leaves the whole
    // record with no results.
    QTest::newRow("no reading as found") << R() << R() << "none";
}

void CalRecordsTest::results_computedFromReadings() {
    QFETCH(std::optional<double>, asFound);
    QFETCH(std::optional<double>, asLeft);
    QFETCH(QString, expected);
    const QList<TestPoint> points{TestPoint{QStringLiteral("a"), 10.0, 9.98, 10.02, {}, asFound, asLeft},
                                  TestPoint{QStringLiteral("b"), {}, 0.0, 1.0, {}, 0.5, {}}};
    // The chosen result Fail is ignored once points give results: the "inside" row still passes.
    const std::optional<RecordResults> results = resultsOf(points, CalResult::Fail);
    // Trace for "adjusted into limits": 10.05 is above 10.02 (Fail), an as-left reading exists
    // (adjusted), and 10.0 lies inside (Pass), giving "Fail/adjusted/Pass".
    const QString shown = results ? QStringLiteral("%1/%2/%3")
                                        .arg(resultCode(results->asFound),
                                             results->adjusted ? QStringLiteral("adjusted") : QStringLiteral("-"),
                                             resultCode(results->asLeft))
                                  : QStringLiteral("none");
    QCOMPARE(shown, expected);
    // Without points the chosen result is the record's; with none chosen there is none.
    QCOMPARE(resultsOf({}, CalResult::Fail)->asLeft, CalResult::Fail);
    QVERIFY(!resultsOf({}, std::nullopt));
}

void CalRecordsTest::passingRecord_storedWholeAndStampsTheSlot() {
    Records r;
    CalibrationRecord record = r.record();
    const Outcome saved = r.save(record);
    QVERIFY2(saved.ok(), qPrintable(saved.problem().text));
    // saveRecord writes the new key back into the record passed by reference.
    QVERIFY(record.key > 0);
    // The use count at calibration comes from the slot's Use1 value of 50.
    QCOMPARE(record.useAtCalibration, 50.0);
    // A passing record stamps kToday into the slot's CalDate1, replacing 2026-01-10.
    QCOMPARE(r.file.value(QStringLiteral("S-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-12-14"));
    QCOMPARE(r.file.value(QStringLiteral("S-1"), QStringLiteral("UseAtCal1")).toDouble(), 50.0);

    const Result<CalibrationRecord> back = readRecord(r.connection(), record.key);
    QVERIFY(back.ok());
    QCOMPARE(back->identity, QStringLiteral("S-1"));
    // The station is the view's stamp "A".
    QCOMPARE(back->station, QStringLiteral("A"));
    QCOMPARE(back->points.size(), 1);
    QCOMPARE(back->points.first().asFound, std::optional<double>(10.01));
    QCOMPARE(back->masters.size(), 1);
    // The master as the register holds it, with its due date on the day.
    QCOMPARE(back->masters.first().reference, QStringLiteral("M-1"));
    QCOMPARE(back->masters.first().set, r.masters);
    // M-1 was calibrated 2026-06-01 on a 12-month plan, so it is due 2027-06-01.
    QCOMPARE(back->masters.first().due, std::optional<QDate>(QDate(2027, 6, 1)));
    QCOMPARE(back->results.asLeft, CalResult::Pass);

    // One entry for the record, and the date and count as a stamp writes them.
    const QStringList entries = historyEntries(r.path);
    // Three entries in order: the record itself, then the CalDate1 change, then the UseAtCal1
    // change.
    QCOMPARE(entries.size(), 3);
    // Fields are separated by '|' and an empty field is written as '~'.
    QVERIFY2(entries.at(0).startsWith(QStringLiteral("Calibrate|Gauges|S-1|~|~|Record %1, 2026-12-14: as found "
                                                     "Pass, as left Pass; certificate C-100; 1 points; masters M-1")
                                          .arg(record.key)),
             qPrintable(entries.at(0)));
    // The record entry ends with the slot as the register numbers it (1) and the gauge reference.
    QVERIFY2(entries.at(0).endsWith(QStringLiteral("|1|G-1")), qPrintable(entries.at(0)));
    QCOMPARE(entries.at(1), QStringLiteral("Change|Gauges|S-1|CalDate1|2026-01-10|2026-12-14|~|~|~"));
    // UseAtCal1 was empty before the save, so its old value is '~'.
    QCOMPARE(entries.at(2), QStringLiteral("Change|Gauges|S-1|UseAtCal1|~|50|~|~|~"));
}

void CalRecordsTest::failingRecord_leavesTheCalibrationDate() {
    Records r;
    // 10.05 is above 10.02, so this record fails as found and as left.
    CalibrationRecord record = r.record(10.05);
    QVERIFY(r.save(record).ok());
    QCOMPARE(record.results.asFound, CalResult::Fail);
    // A failing record does not stamp the slot: CalDate1 keeps 2026-01-10 and only the record's
    // own History entry is written.
    QCOMPARE(r.file.value(QStringLiteral("S-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-01-10"));
    QCOMPARE(historyEntries(r.path).size(), 1);
    // A date in the future is refused before anything is read.
    CalibrationRecord future = r.record();
    // 2026-12-15, one day after the date saveRecord is told is today.
    future.calibrated = kToday.addDays(1);
    const Outcome refused = r.save(future);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.problem().text.contains(QStringLiteral("in the future")), qPrintable(refused.problem().text));
}

void CalRecordsTest::masters_checkedOnTheCalibrationDate_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<QDate>("calibrated");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("in plan") << "M-1" << kToday << "";
    // M-2 was due 2026-01-01, so on 2025-06-01 it was still in plan: the check uses the record's
    // calibration date, not today's.
    QTest::newRow("in plan on an earlier day") << "M-2" << QDate(2025, 6, 1) << "";
    QTest::newRow("overdue") << "M-2" << kToday
                             << "Master M-2 was overdue on 2026-12-14: its calibration was due 2026-01-01.";
    // "g-1" matches the gauge's own reference in any case, and the refusal names it as the
    // register holds it.
    QTest::newRow("itself") << "g-1" << kToday << "Master G-1 is the gauge itself";
    QTest::newRow("missing") << "X-9" << kToday << "Master X-9 is not a gauge of this register";
    QTest::newRow("failed") << "M-FAILED" << kToday << "Master M-FAILED failed its last calibration";
    // "M-TWICE" and "m-twice" sit in two slots of the OTHER row, and the case-blind lookup counts
    // both.
    QTest::newRow("two gauges") << "M-TWICE" << kToday << "Master M-TWICE is the reference of 2 gauges";
}

void CalRecordsTest::masters_checkedOnTheCalibrationDate() {
    QFETCH(QString, master);
    QFETCH(QDate, calibrated);
    QFETCH(QString, refusal);
    Records r;
    // This row gives the failed master and the doubled reference used by the rows above.
    r.file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("OTHER")},
                   {QStringLiteral("GaugeNo1"), QStringLiteral("M-FAILED")},
                   {QStringLiteral("CalDate1"), QStringLiteral("2026-11-01")},
                   {QStringLiteral("IntervalMonths1"), 12.0},
                   {QStringLiteral("GaugeNo2"), QStringLiteral("M-TWICE")},
                   {QStringLiteral("GaugeNo3"), QStringLiteral("m-twice")}});
    // M-FAILED's own last record failed as left.
    CalibrationRecord failed;
    failed.set = r.keyOf(QStringLiteral("OTHER"));
    failed.gaugeRef = QStringLiteral("M-FAILED");
    failed.calibrated = QDate(2026, 11, 1);
    // With no points, the chosen Fail becomes the record's as-left result, which marks M-FAILED as
    // failing its last calibration.
    failed.chosen = CalResult::Fail;
    QVERIFY(r.save(failed).ok());

    CalibrationRecord record = r.record();
    record.calibrated = calibrated;
    record.masters = {MasterUse{master, false, {}, {}, 0, -1, {}}};
    // Counted after M-FAILED's record is saved, so that record is part of the baseline.
    const int recordsBefore = r.count(QStringLiteral("CalRecords"));
    const Outcome saved = r.save(record);
    if (refusal.isEmpty()) {
        QVERIFY2(saved.ok(), qPrintable(saved.problem().text));
        return;
    }
    QVERIFY(!saved.ok());
    // Only the start is compared, so text after the expected sentence does not matter.
    QVERIFY2(saved.problem().text.startsWith(refusal), qPrintable(saved.problem().text));
    QCOMPARE(r.count(QStringLiteral("CalRecords")), recordsBefore);
    // M-FAILED's record has no points, so any stored point would have come from the refused save.
    QCOMPARE(r.count(QStringLiteral("CalPoints")), 0);
}

void CalRecordsTest::refusedWrite_leavesNothing_data() {
    QTest::addColumn<QString>("table");
    // Each row makes one table refuse its inserts; all three are written during a save with a
    // certificate.
    QTest::newRow("history") << "History";
    QTest::newRow("certificate") << "CertificateParts";
    QTest::newRow("masters") << "CalMasters";
}

void CalRecordsTest::refusedWrite_leavesNothing() {
    QFETCH(QString, table);
    Records r;
    const Result<CertificateFile> certificate =
        checkCertificateFile(r.writeFile(QStringLiteral("cert.pdf"), pdfBytes(3000)));
    QVERIFY(certificate.ok());
    r.refuseInserts(table);
    CalibrationRecord record = r.record();
    QVERIFY(!r.save(record, *certificate).ok());
    // Nothing may be left in any table the save writes to, whichever insert failed.
    for (const QString& stored :
         {QStringLiteral("CalRecords"), QStringLiteral("CalPoints"), QStringLiteral("CalMasters"),
          QStringLiteral("CalCertificates"), QStringLiteral("CertificateParts"), QStringLiteral("History")})
        QVERIFY2(r.count(stored) == 0, qPrintable(stored));
    // The slot's stamp is undone along with the rows.
    QCOMPARE(r.file.value(QStringLiteral("S-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-01-10"));
}

void CalRecordsTest::otherWorkstationsStamp_refusesTheRecord() {
    Records r;
    r.file.setLock(QStringLiteral("S-1"), QStringLiteral("B"));
    CalibrationRecord record = r.record();
    const Outcome refused = r.save(record);
    QVERIFY(!refused.ok());
    // Another workstation's stamp is reported as HeldByOther, with the same text recordInUseText
    // gives for "B".
    QCOMPARE(refused.problem().kind, Problem::Kind::HeldByOther);
    QCOMPARE(refused.problem().text, recordInUseText(QStringLiteral("B")));
    QCOMPARE(r.count(QStringLiteral("CalRecords")), 0);
    // This workstation's own stamp does not stop it.
    r.file.setLock(QStringLiteral("S-1"), QStringLiteral("A"));
    // The same record object is saved again once the stamp is "A".
    QVERIFY(r.save(record).ok());
}

void CalRecordsTest::supersede_newestCountsAndBothStay() {
    Records r;
    CalibrationRecord first = r.record(10.05); // a typing mistake: it failed
    QVERIFY(r.save(first).ok());
    // 10.005 lies inside 9.98 .. 10.02, so the correction passes.
    CalibrationRecord correction = r.record(10.005);
    correction.supersedes = first.key;
    QVERIFY(r.save(correction).ok());
    // Both stay; the correction counts and set the date.
    const Result<QList<RecordLine>> lines = recordsOf(r.connection(), r.set, 0);
    QVERIFY(lines.ok());
    QCOMPARE(lines->size(), 2);
    // The list comes newest first: the correction, then the original marked as superseded by it.
    QCOMPARE(lines->at(0).key, correction.key);
    QCOMPARE(lines->at(1).supersededBy, std::optional<qint64>(correction.key));
    QCOMPARE((*countingRecord(r.connection(), r.set, 0))->key, correction.key);
    // The original failed and left CalDate1 alone; the passing correction stamped kToday.
    QCOMPARE(r.file.value(QStringLiteral("S-1"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2026-12-14"));
    // A record is superseded once; another gauge's record is not this one's to correct.
    CalibrationRecord again = r.record();
    again.supersedes = first.key;
    const Outcome twice = r.save(again);
    QVERIFY(!twice.ok());
    QVERIFY2(twice.problem().text.contains(QStringLiteral("superseded already")), qPrintable(twice.problem().text));
    // A record in the MASTERS set, for M-1, naming G-1's correction as the one it supersedes.
    CalibrationRecord master;
    master.set = r.masters;
    master.gaugeRef = QStringLiteral("M-1");
    master.calibrated = kToday;
    master.chosen = CalResult::Pass;
    master.supersedes = correction.key;
    QVERIFY(!r.save(master).ok());
    // Neither refused save added a row: only the original and the correction remain.
    QCOMPARE(r.count(QStringLiteral("CalRecords")), 2);
}

void CalRecordsTest::certificate_bytesAndHashBackOut() {
    Records r;
    // Three parts and a bit: the parts are put together in order.
    const QByteArray bytes = pdfBytes(3 * kCertificatePart + 1234);
    // The upper-case extension still gives kind "pdf".
    const Result<CertificateFile> certificate = checkCertificateFile(r.writeFile(QStringLiteral("report.PDF"), bytes));
    QVERIFY(certificate.ok());
    QCOMPARE(certificate->info.kind, QStringLiteral("pdf"));
    // The hash is the SHA-256 of the file's bytes as lowercase hex.
    QCOMPARE(certificate->info.sha256,
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    CalibrationRecord record = r.record();
    QVERIFY(r.save(record, *certificate).ok());
    QCOMPARE(r.count(QStringLiteral("CertificateParts")), 4);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const Outcome written = writeCertificate(r.connection(), record.key, out);
    QVERIFY2(written.ok(), qPrintable(written.problem().text));
    // The four parts, joined in order, give back the file's bytes exactly.
    QVERIFY(out.data() == bytes);
    QCOMPARE(readRecord(r.connection(), record.key)->certificate->size, qint64(bytes.size()));
    // Once stored, never replaced.
    QVERIFY(!attachCertificate(r.connection(), record.key, *certificate).ok());
    // A record without one takes one later, with a History entry.
    CalibrationRecord later = r.record();
    QVERIFY(r.save(later).ok());
    // The same checked certificate can be attached to a second record; this call also gets the
    // clock, so it writes a History entry.
    QVERIFY(attachCertificate(r.connection(), later.key, *certificate, r.clock).ok());
    QVERIFY(historyEntries(r.path).last().startsWith(QStringLiteral("Certificate|Gauges|S-1|")));
    // Damaged bytes are found on the way out, not handed on.
    r.file.exec(QStringLiteral("UPDATE CertificateParts SET Bytes = ? WHERE Record = ? AND Part = 1"),
                {QByteArray(1000, 'x'), later.key});
    QBuffer damaged;
    damaged.open(QIODevice::WriteOnly);
    const Outcome refused = writeCertificate(r.connection(), later.key, damaged);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.problem().text.contains(QStringLiteral("damaged")), qPrintable(refused.problem().text));
}

void CalRecordsTest::certificateFile_refusedByKindAndSize_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind"); // empty: refused
    // Every row is written as "file.txt", so the kind comes from the bytes, not the name.
    QTest::newRow("pdf named .txt") << pdfBytes(100) << "pdf";
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n....", 12) << "png";
    QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0....", 8) << "jpeg";
    // The length is given so the zero byte inside the literal is kept.
    QTest::newRow("tiff") << QByteArray("II*\0....", 8) << "tiff";
    QTest::newRow("script named .pdf") << QByteArray("#!/bin/sh\nrm -rf /\n") << "";
    QTest::newRow("empty") << QByteArray() << "";
    // Exactly kLargestCertificate bytes is accepted; one byte more is refused.
    QTest::newRow("20 MB") << pdfBytes(kLargestCertificate) << "pdf";
    QTest::newRow("20 MB and a byte") << pdfBytes(kLargestCertificate + 1) << "";
}

void CalRecordsTest::certificateFile_refusedByKindAndSize() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    // Each row uses its own TestHome.
    TestHome home;
    home.write(QStringLiteral("file.txt"), bytes);
    const Result<CertificateFile> checked = checkCertificateFile(home.filePath(QStringLiteral("file.txt")));
    if (kind.isEmpty()) {
        QVERIFY(!checked.ok());
        // A refusal names the file it refused.
        QVERIFY(checked.problem().text.contains(QStringLiteral("file.txt")));
        return;
    }
    QVERIFY2(checked.ok(), qPrintable(checked.problem().text));
    QCOMPARE(checked->info.kind, kind);
    QCOMPARE(checked->info.size, qint64(bytes.size()));
}

void CalRecordsTest::traceability_bothWays() {
    Records r;
    // M-1 was calibrated against the outside standard, then vouched for G-1 twice.
    CalibrationRecord m1;
    m1.set = r.masters;
    m1.gaugeRef = QStringLiteral("M-1");
    m1.calibrated = QDate(2026, 6, 1);
    m1.chosen = CalResult::Pass;
    // An outside master: the second field marks it as outside, with its certificate number and due
    // date.
    m1.masters << MasterUse{
        QStringLiteral("NPL block set"), true, QStringLiteral("NPL-77"), QDate(2027, 3, 1), 0, -1, {}};
    QVERIFY(r.save(m1).ok());
    CalibrationRecord older = r.record();
    // Two G-1 records that both use M-1, the older on 2026-07-01 and the newer on kToday.
    older.calibrated = QDate(2026, 7, 1);
    QVERIFY(r.save(older).ok());
    CalibrationRecord newer = r.record();
    QVERIFY(r.save(newer).ok());

    // The chain for G-1 on kToday: M-1 at depth 1 with its own record m1, then m1's outside
    // standard at depth 2.
    const Result<QList<MasterLink>> chain = mastersChain(r.connection(), r.set, 0, kToday);
    QVERIFY(chain.ok());
    QCOMPARE(chain->size(), 2);
    QCOMPARE(chain->at(0).depth, 1);
    QCOMPARE(chain->at(0).master.reference, QStringLiteral("M-1"));
    QCOMPARE(chain->at(0).masterRecord->key, m1.key);
    // The due date comes from M-1's plan: 2026-06-01 plus 12 months.
    QCOMPARE(chain->at(0).masterDue, std::optional<QDate>(QDate(2027, 6, 1)));
    QCOMPARE(chain->at(1).depth, 2);
    QVERIFY(chain->at(1).master.outside);
    QCOMPARE(chain->at(1).master.certificateNo, QStringLiteral("NPL-77"));

    // With a null date, every G-1 record made with M-1 is listed, newest first.
    const Result<QList<RecordLine>> all = calibratedWith(r.connection(), r.masters, 0, QDate());
    QVERIFY(all.ok());
    QCOMPARE(all->size(), 2);
    QCOMPARE(all->first().key, newer.key);
    // 2026-08-01 falls between the two records' dates, so the date leaves one of them.
    QCOMPARE(calibratedWith(r.connection(), r.masters, 0, QDate(2026, 8, 1))->size(), 1);
    // Slot 1 is M-2, which no record used.
    QCOMPARE(calibratedWith(r.connection(), r.masters, 1, QDate())->size(), 0);
    // A master's lookup ignores letter case and finds every slot that holds the reference.
    QCOMPARE(gaugesWithReference(r.connection(), QStringLiteral("m-2"))->size(), 1);
    // "m-2" matches M-2 in the MASTERS row's second gauge, slot 1.
    QCOMPARE(gaugesWithReference(r.connection(), QStringLiteral("m-2"))->first().slot, 1);

    // The shop's name is one setting of the register.
    QCOMPARE(*shopName(r.connection()), QString());
    QVERIFY(storeShopName(r.connection(), QStringLiteral("Corvane Works")).ok());
    // Storing again replaces the name instead of adding a second one.
    QVERIFY(storeShopName(r.connection(), QStringLiteral("Corvane Works Ltd")).ok());
    QCOMPARE(*shopName(r.connection()), QStringLiteral("Corvane Works Ltd"));
}

QTEST_MAIN(CalRecordsTest)
#include "tst_calrecords.moc"
