// SPDX-License-Identifier: MIT
// Moving a register between locations: from the run's kind of register (a file, or the test server) to a file and
// back, and the refusal of a target that holds rows.

#include "common/RawDb.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "platform/BuildFile.h"
#include "store/RegisterCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

// Qt Test slots run in declaration order; each slot ending in _data supplies the rows for the test
// of the same name without that suffix.
class CopyTest : public QObject {
    Q_OBJECT
private slots:
    void copy_toFileAndBack_keepsOrderAndValuesClearsStamps();
    void copy_calibrationRecords_keysAndCertificateBytesKept();
    void copy_intoRegisterWithRows_refusedAndTargetUnchanged();
    void copy_rowsAddedToTargetMeanwhile_waitedForAndRefused();
    void copy_readOnlySource_readNotWritten();
    void copy_historyIntoTablesOfAnotherOwner_refused();
    void copy_olderSource_readAsItIsNeverUpgraded_data();
    void copy_olderSource_readAsItIsNeverUpgraded();
    void copy_valueNoRegisterTakes_refusedNamingRowAndColumn_data();
    void copy_valueNoRegisterTakes_refusedNamingRowAndColumn();
    void copy_targetNotARegularFile_refusedAtOnce();
    void copy_longTargetName_data();
    void copy_longTargetName();
    void copy_fileAppearsAtNewTargetMeanwhile_neitherReplacedNorRemoved();
    void copy_buildsLeftBeside_onlyAbandonedOnesRemoved_data();
    void copy_buildsLeftBeside_onlyAbandonedOnesRemoved();
};

namespace {

// A register file with gauge sets G-1 .. G-count, wherever the run's registers are.
QString fileRegister(const TestHome& home, int count) {
    // The fixed name Source.mdb is what the read-only tests expect to be the only file left in the
    // home folder. Count 3 stores G-1, G-2 and G-3; count 0 stores no rows.
    const QString path = home.filePath(QStringLiteral("Source.mdb"));
    const Outcome created = createRegister(path);
    if (!created.ok())
        qFatal("%s", qPrintable(created.problem().text));
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids << QStringLiteral("G-%1").arg(i);
    RegisterFile(path).addRows(ids);
    return path;
}

// What a location holds, for telling that a copy left it as it was: the file's bytes, or a server schema's columns
// and the version it records.
QString stateOf(const QString& location) {
    // A location is read as a file unless this run is on the server and the location is a
    // postgresql: URL. The file's bytes are base64-encoded, so a missing file yields the same
    // state as an empty one.
    if (!onServer() || !location.startsWith(QLatin1String("postgresql:")))
        return QString::fromLatin1(fileBytes(location).toBase64());
    RawDb raw(location);
    // Columns are listed in table and ordinal order, so two readings of an unchanged schema give
    // identical text.
    QStringList state = raw.column(
        QStringLiteral("SELECT table_name || '.' || column_name || ' ' || data_type FROM information_schema.columns "
                       "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
    // PostgreSQL folds unquoted names to lower case, so this entry shows that CorvaneSchema has an
    // integer Version column; only then are its versions appended.
    if (state.contains(QStringLiteral("corvaneschema.version integer")))
        state << raw.column(QStringLiteral("SELECT Version FROM CorvaneSchema"));
    return state.join(u',');
}

// The schema version a register records.
int versionOf(const QString& location) {
    // A server register keeps its versions as rows and takes the highest; a file keeps one in
    // SQLite's user_version header field.
    if (onServer() && location.startsWith(QLatin1String("postgresql:")))
        return RawDb(location).scalar(QStringLiteral("SELECT max(Version) FROM CorvaneSchema")).toInt();
    return RawDb(location).scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

// Every row of a table in stored order as "key|value|...", a null as "~" and bytes as their size and SHA-256.
QStringList tableRows(const QString& location, const TableInfo& table) {
    // Each row starts with its kRowKey value, so equal lists mean equal keys as well as equal
    // values. For example, key 5 with a null, the text A and three bytes gives "5|~|A|3 bytes "
    // followed by the hex SHA-256.
    RawDb raw(location);
    QSqlQuery query(raw.db());
    // Forward-only lets the driver stream rows instead of caching them for scrolling.
    query.setForwardOnly(true);
    // A failed query ends the process instead of yielding an empty, falsely matching list.
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(kRowKey, table.columnList(), table.table)))
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList rows;
    while (query.next()) {
        QStringList values{query.value(0).toString()};
        for (int i = 0; i < table.columns.size(); ++i) {
            const QVariant value = query.value(i + 1);
            if (value.isNull())
                values << QStringLiteral("~");
            else if (table.columns.at(i).kind == ColumnKind::Bytes)
                values << QStringLiteral("%1 bytes %2")
                              .arg(value.toByteArray().size())
                              .arg(QString::fromLatin1(
                                  QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex()));
            else
                values << value.toString();
        }
        rows << values.join(u'|');
    }
    return rows;
}

// A certificate's bytes as its parts give them, in order.
QByteArray certificateBytes(const QString& location, qint64 record) {
    // First lists the record's part keys in Part order, then fetches each part's bytes with a
    // separate query and joins them; a record with no parts gives an empty array.
    QByteArray bytes;
    for (const QString& part : RawDb(location).column(
             QStringLiteral("SELECT RowKey FROM CertificateParts WHERE Record = ? ORDER BY Part"), {record})) {
        bytes += RawDb(location)
                     .scalar(QStringLiteral("SELECT Bytes FROM CertificateParts WHERE RowKey = ?"), {part.toLongLong()})
                     .toByteArray();
    }
    return bytes;
}

} // namespace

// Copies from the run's kind of register to a file and from that file to a fresh location, and
// checks both copies for row order, values, nulls, cleared stamps and history.
void CopyTest::copy_toFileAndBack_keepsOrderAndValuesClearsStamps() {
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile gauges(from);
    // The R-9 and 12.5 given here are read back below as G-2's first GaugeNo and Use.
    gauges.addGaugeSet(QStringLiteral("G-2"), QStringLiteral("R-9"), 12.5, QStringLiteral("C-1"), QStringLiteral("7"));
    // The lower-case identity comes second, so the expected order G-2, g-1, G-3 shows that rows
    // keep their stored order and are not sorted by identity.
    gauges.addGaugeSet(QStringLiteral("g-1"));
    // G-3 has only its first CalDate set; its other columns stay null.
    gauges.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-3")},
                   {gaugeSlotColumn("CalDate", 0), QStringLiteral("2024-02-29")}});
    // The calibration plan of G-2: intervals in months and in uses, and the count at calibration (zero included).
    const QList<QPair<QString, double>> plan{{QStringLiteral("IntervalMonths1"), 12},
                                             {QStringLiteral("IntervalUses1"), 250},
                                             {QStringLiteral("UseAtCal1"), 12.5},
                                             {QStringLiteral("IntervalUses6"), 1e6},
                                             {QStringLiteral("UseAtCal6"), 0}};
    // Slot 6 holds a very large use interval and a zero use count, so a copy that turned zero into
    // null, or lost the magnitude, fails the checks below.
    for (const auto& [column, value] : plan)
        gauges.exec(QStringLiteral("UPDATE Gauges SET %1 = ? WHERE GaugeID = 'G-2'").arg(column), {value});
    // Only J-2 is given a lock, A; after the copy lockOf must return empty for it.
    RegisterFile(from, jigsTable()).addRows({QStringLiteral("J-2"), QStringLiteral("J-1")}, {QStringLiteral("A")});
    // The history goes with the register, every entry as it was kept, in its order.
    const QString historyColumns = historyTable().columnList();
    // Two entries of twelve columns each; the second has typed nulls in several columns, so nulls
    // must survive the copy as nulls.
    gauges.exec(QStringLiteral("INSERT INTO History (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?), "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(historyColumns),
                {QStringLiteral("G-2"), QStringLiteral("2026-12-01T08:00:00.125Z"), QStringLiteral("WS1"),
                 QStringLiteral("anna"), QStringLiteral("Gauges"), QStringLiteral("Use"), QStringLiteral("Use1"),
                 QStringLiteral("11.5"), QStringLiteral("12.5"), QStringLiteral("47"), 1, QStringLiteral("R-9"),
                 QStringLiteral("J-1"), QStringLiteral("2026-11-30T17:59:59.000Z"), QStringLiteral("WS2"),
                 QStringLiteral("ben"), QStringLiteral("Jigs"), QStringLiteral("Change"), QStringLiteral("Comments"),
                 QVariant(QMetaType(QMetaType::QString)), QStringLiteral("line 1\nline 2"),
                 QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::Int)),
                 QVariant(QMetaType(QMetaType::QString))});
    // The query yields one line per entry with its time, station and login, and historyEntries
    // adds more lines; for the two entries above the total is the four checked next.
    const auto keptHistory = [&](const QString& location) {
        return RawDb(location).column(
            QStringLiteral("SELECT At || '|' || Station || '|' || Login FROM History ORDER BY RowKey")) +
               historyEntries(location);
    };
    const QStringList history = keptHistory(from);
    QCOMPARE(history.size(), 4);

    TestHome fileHome;
    const QString file = QDir(fileHome.path()).filePath(QStringLiteral("Copy.mdb"));
    QStringList told;
    // The callback receives each table's name and the number of rows copied, collected here as
    // "table count".
    const Outcome out = copyRegister(
        from, file, [&](const QString& table, qint64 rows) { told << QStringLiteral("%1 %2").arg(table).arg(rows); });
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    // The main tables are reported first, with their row counts, and then one line for each
    // calibration table.
    QCOMPARE(told.mid(0, 3),
             (QStringList{QStringLiteral("Gauges 3"), QStringLiteral("Jigs 2"), QStringLiteral("History 2")}));
    QCOMPARE(told.size(), 3 + calibrationTables().size());

    TestHome backHome;
    // A fresh location of the run's kind, so the second copy goes from a file back to a file or to
    // the server.
    const QString back = newLocation(backHome);
    const Outcome in = copyRegister(file, back);
    QVERIFY2(in.ok(), qPrintable(in.problem().text));

    for (const QString& location : {file, back}) {
        RegisterFile copied(location);
        QCOMPARE(copied.identities(),
                 (QStringList{QStringLiteral("G-2"), QStringLiteral("g-1"), QStringLiteral("G-3")}));
        QCOMPARE(copied.value(QStringLiteral("G-2"), gaugeSlotColumn("Use", 0)).toDouble(), 12.5);
        QCOMPARE(copied.value(QStringLiteral("G-2"), gaugeSlotColumn("GaugeNo", 0)).toString(), QStringLiteral("R-9"));
        QCOMPARE(copied.value(QStringLiteral("G-3"), gaugeSlotColumn("CalDate", 0)).toString(),
                 QStringLiteral("2024-02-29"));
        // An unset Use must stay null and not become zero.
        QVERIFY(copied.isNull(QStringLiteral("g-1"), gaugeSlotColumn("Use", 0)));
        for (const auto& [column, value] : plan)
            QCOMPARE(copied.value(QStringLiteral("G-2"), column).toDouble(), value);
        // Exactly one row has months unset in slot 6 but uses and count set, so the zero count was
        // kept as a value.
        QCOMPARE(copied
                     .scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE IntervalMonths6 IS NULL AND "
                                            "IntervalUses6 IS NOT NULL AND UseAtCal6 IS NOT NULL"))
                     .toInt(),
                 1);
        // Only G-2 was given first-slot plan values; every other row must still have them null.
        QCOMPARE(copied
                     .scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE IntervalMonths1 IS NOT NULL OR "
                                            "UseAtCal1 IS NOT NULL"))
                     .toInt(),
                 1);
        // A comparison with a null Lock is not true, so this counts only non-empty stamps: a
        // cleared stamp may be null or empty.
        QCOMPARE(copied.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toInt(), 0);
        RegisterFile jigs(location, jigsTable());
        QCOMPARE(jigs.identities(), (QStringList{QStringLiteral("J-2"), QStringLiteral("J-1")}));
        QCOMPARE(jigs.lockOf(QStringLiteral("J-2")), QString());
        // The whole history, including its order and null columns, must be identical in every
        // copy.
        QCOMPARE(keptHistory(location), history);
        // Each copy must also pass as a register when its location is checked.
        QCOMPARE(checkLocation(location).kind, Location::Register);
    }
}

// Fills every calibration table, including a certificate split into parts, and checks that two
// copies keep each row's key and every certificate byte.
void CopyTest::copy_calibrationRecords_keysAndCertificateBytesKept() {
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile gauges(from);
    // Keys with gaps: a set and a record removed (as only another program would) before the ones kept.
    gauges.addRows({QStringLiteral("GONE"), QStringLiteral("M-1"), QStringLiteral("G-1")});
    gauges.exec(QStringLiteral("UPDATE Gauges SET GaugeNo1 = 'MASTER', GaugeNo2 = 'R-2' WHERE GaugeID = 'M-1'"));
    gauges.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'GONE'"));
    // The snapshot is taken without stamps so that it can equal the copies, which clear them.
    gauges.clearLocks(); // a copy clears every stamp
    // The keys are read as strings: master is later referred to from CalMasters, and set becomes
    // the SetKey of each record.
    const QString master = gauges.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = 'M-1'")).toString();
    const QString set = gauges.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = 'G-1'")).toString();
    const QString recordColumns = calRecordsTable().columnList();
    const QString insertRecord = QStringLiteral("INSERT INTO CalRecords (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                "?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                     .arg(recordColumns);
    // Inserts one record of twenty columns for the given set, superseded key and notes, and
    // returns the highest key, which is the new record's.
    const auto record = [&](const QVariant& setKey, const QVariant& supersedes, const QString& notes) {
        gauges.exec(insertRecord, {setKey,
                                   1,
                                   QStringLiteral("G-1"),
                                   QStringLiteral("R-1"),
                                   QStringLiteral("2026-03-01"),
                                   QStringLiteral("2026-03-01T09:00:00.000Z"),
                                   QStringLiteral("WS1"),
                                   QStringLiteral("anna"),
                                   QStringLiteral("Ben"),
                                   QStringLiteral(""),
                                   QStringLiteral("C-17"),
                                   QStringLiteral("P-4 rev. 2"),
                                   20.5,
                                   QVariant(QMetaType(QMetaType::Double)),
                                   notes,
                                   QStringLiteral("Fail"),
                                   1,
                                   QStringLiteral("Pass"),
                                   supersedes,
                                   12});
        return gauges.scalar(QStringLiteral("SELECT max(RowKey) FROM CalRecords")).toLongLong();
    };
    // Inserting and then deleting a record uses up a key, so the first kept record gets a key
    // above one, which is checked below.
    record(set, {}, QStringLiteral("removed"));
    gauges.exec(QStringLiteral("DELETE FROM CalRecords"));
    const qint64 first = record(set, QVariant(QMetaType(QMetaType::Double)), QStringLiteral("line 1\nline 2"));
    // The second record refers to the first by key, so the reference only holds if keys are kept.
    const qint64 second = record(set, first, QStringLiteral("corrects the first"));
    QVERIFY(first > 1);
    // Two measurement points for the second record, one with a null column.
    gauges.exec(QStringLiteral("INSERT INTO CalPoints (%1) VALUES (?, 1, 'Bore', 10, 9.99, 10.01, 'mm', 10.02, 10.0, "
                               "'Pass'), (?, 2, 'Length', 50, 49.95, 50.05, 'mm', 50.01, NULL, 'Pass')")
                    .arg(calPointsTable().columnList()),
                {second, second});
    // The first master row refers to the master gauge by its row key, and the second leaves that
    // reference null.
    gauges.exec(QStringLiteral("INSERT INTO CalMasters (%1) VALUES (?, 1, 'MASTER', 0, ?, 0, NULL, 'M-C-9', "
                               "'2027-01-31'), (?, 2, 'Outside block', 1, NULL, NULL, NULL, 'UKAS 123', '2026-12-31')")
                    .arg(calMastersTable().columnList()),
                {second, master.toLongLong(), second});
    // A certificate of three parts, the last a short one.
    QByteArray certificate;
    // Two full parts and a short one; each Part number is the size written so far divided by
    // kCertificatePart, which gives 0, 1 and 2.
    for (const qint64 size : {kCertificatePart, kCertificatePart, qint64(1000)}) {
        QByteArray part(size, Qt::Uninitialized);
        // Seeding with the size makes the content repeatable; size/4 words fill every byte because
        // both sizes divide by four, for example 250 words for the 1000-byte part.
        QRandomGenerator(size).fillRange(reinterpret_cast<quint32*>(part.data()), int(size / 4));
        gauges.exec(QStringLiteral("INSERT INTO CertificateParts (Record, Part, Bytes) VALUES (?, ?, ?)"),
                    {second, certificate.size() / kCertificatePart, part});
        certificate += part;
    }
    // The digest covers the joined parts, matching what certificateBytes rebuilds from a copy.
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(certificate, QCryptographicHash::Sha256).toHex());
    gauges.exec(QStringLiteral("INSERT INTO CalCertificates (Record, Kind, Size, Sha256, AddedAt) VALUES (?, 'pdf', "
                               "?, ?, '2026-03-01T09:00:00.000Z')"),
                {second, certificate.size(), sha256});
    gauges.exec(QStringLiteral("INSERT INTO RegisterSettings (Name, Value) VALUES ('ShopName', 'Hale & Sons')"));
    // For Gauges and each calibration table, lists the table's name followed by its rows, so rows
    // are compared per table.
    const auto everyTable = [](const QString& location) {
        QStringList rows;
        for (const TableInfo* table : QList<const TableInfo*>{&gaugesTable()} + calibrationTables())
            rows << table->table << tableRows(location, *table);
        return rows;
    };
    const QStringList before = everyTable(from);
    // Only the two full parts show this size, so the check also fixes kCertificatePart at 1048576
    // bytes.
    QCOMPARE(before.filter(QStringLiteral("1048576 bytes")).size(), 2);

    // To a file, and from that file to the run's kind of register: every row with its key, the bytes as they were.
    TestHome fileHome;
    const QString file = fileHome.filePath(QStringLiteral("Copy.mdb"));
    QStringList told;
    const Outcome out = copyRegister(
        from, file, [&](const QString& table, qint64 rows) { told << QStringLiteral("%1 %2").arg(table).arg(rows); });
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    // Skips the three main tables' reports; each calibration table is reported in this order with
    // its row count.
    QCOMPARE(told.mid(3), (QStringList{QStringLiteral("CalRecords 2"), QStringLiteral("CalPoints 2"),
                                       QStringLiteral("CalMasters 2"), QStringLiteral("CalCertificates 1"),
                                       QStringLiteral("CertificateParts 3"), QStringLiteral("RegisterSettings 1")}));
    TestHome backHome;
    const QString back = newLocation(backHome);
    const Outcome in = copyRegister(file, back);
    QVERIFY2(in.ok(), qPrintable(in.problem().text));
    for (const QString& location : {file, back}) {
        // Every row of every listed table, key included, must equal the source's.
        QCOMPARE(everyTable(location), before);
        const QByteArray copied = certificateBytes(location, second);
        QCOMPARE(copied.size(), certificate.size());
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(copied, QCryptographicHash::Sha256).toHex()), sha256);
        // A byte-for-byte comparison follows the size and digest checks.
        QVERIFY(copied == certificate);
        QCOMPARE(checkLocation(location).kind, Location::Register);
    }
    // A record added after the copy takes a key after every key kept.
    RegisterFile(back).exec(QStringLiteral("INSERT INTO CalRecords (SetKey, Slot) VALUES (?, 1)"), {set});
    QCOMPARE(RawDb(back).scalar(QStringLiteral("SELECT max(RowKey) FROM CalRecords")).toLongLong(), second + 1);
    RegisterFile(back).addRows({QStringLiteral("G-2")});
    // The same holds for Gauges: a new set gets a key above the copied set's key.
    QVERIFY(RawDb(back).scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = 'G-2'")).toLongLong() >
            set.toLongLong());
}

// A target register that already holds one jig but no gauges is refused; the message names the
// target and the row count, and the target keeps its row and stamp.
void CopyTest::copy_intoRegisterWithRows_refusedAndTargetUnchanged() {
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    TestHome other;
    const QString to = newRegister(other);
    RegisterFile(to, jigsTable()).addRows({QStringLiteral("J-9")}, {QStringLiteral("B")});

    const Outcome out = copyRegister(from, to);
    QVERIFY(!out.ok());
    QVERIFY2(out.problem().text.contains(to) && out.problem().text.contains(QStringLiteral("already holds 1 row")),
             qPrintable(out.problem().text));
    QCOMPARE(RegisterFile(to).count(), 0);
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-9")});
    QCOMPARE(RegisterFile(to, jigsTable()).lockOf(QStringLiteral("J-9")), QStringLiteral("B"));

    // A location that is no register at all is told, and nothing is made there.
    const QString nowhere = QDir(other.path()).filePath(QStringLiteral("missing.mdb"));
    // A source path where nothing exists is refused without creating a file there.
    const Outcome none = copyRegister(nowhere, to);
    QVERIFY2(!none.ok() && none.problem().text.contains(nowhere), qPrintable(none.problem().text));
    // Handed on as the engine told it, so that a window tells it as it tells any register it cannot open.
    QCOMPARE(none.problem().kind, Problem::Kind::CannotOpen);
    QCOMPARE(none.problem().title, QStringLiteral("Register Database"));
    QVERIFY(!QFile::exists(nowhere));
}

// On the server only: another process holds an uncommitted insert into the empty target, and the
// copy must wait for it, then see the row and refuse.
void CopyTest::copy_rowsAddedToTargetMeanwhile_waitedForAndRefused() {
    if (!onServer())
        QSKIP("a file's write transaction holds the whole file: runs as tst_copy_postgres");
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1")});
    TestHome other;
    const QString to = newRegister(other);
    // Another program adds a jig to the empty target and commits a moment later.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // The psql binary comes from the environment. -X skips the startup file, -q quiets output, and
    // ON_ERROR_STOP gives a non-zero exit on any failing statement.
    writer.start(qEnvironmentVariable("CORVANE_TEST_POSTGRES_BIN") + QStringLiteral("/psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                  to, QStringLiteral("-c"),
                  QStringLiteral("BEGIN; INSERT INTO Jigs (JigID) VALUES ('J-LATE'); SELECT pg_sleep(2); COMMIT;")});
    RawDb watch(to);
    // Waits up to 20 s until exactly one other session is running the sleep, so the copy starts
    // while the insert is uncommitted. The pid condition leaves out this watching session, whose
    // own query text also contains pg_sleep.
    QTRY_VERIFY_WITH_TIMEOUT(watch.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                         "AND query LIKE '%pg_sleep%' AND pid <> pg_backend_pid()"))
                                     .toInt() == 1,
                             20000);

    const Outcome out = copyRegister(from, to);
    // Waits for the writer to commit and end; on failure its merged output is shown.
    QVERIFY(writer.waitForFinished(30000));
    QVERIFY2(writer.exitCode() == 0, writer.readAll().constData());
    QVERIFY(!out.ok());
    QVERIFY2(out.problem().text.contains(QStringLiteral("already holds 1 row in its table Jigs")),
             qPrintable(out.problem().text));
    QCOMPARE(RegisterFile(to).count(), 0);
    // The late jig is committed in the target, and no gauges were written.
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-LATE")});
}

// On the server only: a role with rights on every table but owning none is refused, first for lack
// of sequence rights and then for copying history; nothing is written.
void CopyTest::copy_historyIntoTablesOfAnotherOwner_refused() {
    if (!onServer())
        QSKIP("the server's roles: runs as tst_copy_postgres");
    TestHome home;
    const QString from = fileRegister(home, 1);
    RegisterFile(from).exec(
        QStringLiteral("INSERT INTO History (Identity, At, Station, Login, TableName, Action, Field, NewValue) VALUES "
                       "('G-1', '2025-01-02T03:04:05.006Z', 'WS1', 'anna', 'Gauges', 'Change', 'Loc1', 'Bay 1')"));
    // An empty register made by its owner, copied into by a role that may write every table but owns none.
    TestHome serverHome;
    const QString to = newRegister(serverHome);
    // The schema is the text after the first '=' in the connection URL's options item.
    const QString schema =
        QUrlQuery(QUrl(to)).queryItemValue(QStringLiteral("options"), QUrl::FullyDecoded).section(u'=', 1);
    // The role name is built from the schema's text after its first '_', with any further
    // underscores replaced by 'x'; for example, schema s_a_b gives corvane_copy_axb.
    const QString role = QStringLiteral("corvane_copy_") + schema.section(u'_', 1).replace(u'_', u'x');
    RawDb admin(qEnvironmentVariable("CORVANE_TEST_POSTGRES_ADMIN"));
    admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    // The test login becomes a member of the role so that it may switch to it.
    admin.exec(QStringLiteral("GRANT %1 TO corvane_test").arg(role));
    RawDb owner(to);
    owner.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    owner.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    // Appends a URL-encoded " -c role=" option, so this connection acts as the new role and not as
    // the owner.
    const QString asRole = to + QStringLiteral("%20-c%20role%3D") + role;
    // Without the right to move the tables' key sequences, the rows could not keep their keys: refused at the first.
    const Outcome keys = copyRegister(from, asRole);
    QVERIFY(!keys.ok());
    QVERIFY2(keys.problem().text.contains(QStringLiteral("only the owner of the register's tables (or a user who may "
                                                         "set their key sequences)")),
             qPrintable(keys.problem().text));
    // With sequence rights added, the copy gets as far as the history and is refused there.
    owner.exec(QStringLiteral("GRANT UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role));
    const Outcome copied = copyRegister(from, asRole);
    // The server would have dated and signed the entry as the copy's: refused, and nothing written.
    QVERIFY(!copied.ok());
    QVERIFY2(copied.problem().text.contains(QStringLiteral("only the owner of the register's tables can copy a history")),
             qPrintable(copied.problem().text));
    // Neither gauges nor history were written by the refused attempt.
    QCOMPARE(RawDb(to).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 0);
    QCOMPARE(RawDb(to).scalar(QStringLiteral("SELECT count(*) FROM History")).toInt(), 0);
    // Rights are revoked before the role is dropped, because a role that still holds privileges
    // cannot be dropped.
    owner.exec(QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(schema, role));
    owner.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role));
    owner.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(schema, role));
    admin.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

// On files only: the source file and its folder are made read-only, so no journal can be written
// beside it, and the copy must succeed by reading alone.
void CopyTest::copy_readOnlySource_readNotWritten() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString from = fileRegister(home, 3);
    // Read-only, in a read-only folder: as on a read-only share or a backup medium.
    QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString folder = home.path();
    // The folder becomes readable and searchable by its owner only, with no write access.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray before = fileBytes(from);
    TestHome other;
    const QString to = other.filePath(QStringLiteral("Moved.mdb"));
    const Outcome out = copyRegister(from, to);
    // Write access is restored before any check, because a failing QVERIFY returns at once and
    // would otherwise leave a folder that cannot be cleaned up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    QCOMPARE(RegisterFile(to).count(), 3);
    QCOMPARE(fileBytes(from), before);
    // The listing includes hidden files, so a journal or a temporary file left beside the source
    // would show here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Source.mdb")});
}

// Versions 1, 2 and 4 are each read from a read-only source; version 2 is also read from a
// writable file.
void CopyTest::copy_olderSource_readAsItIsNeverUpgraded_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("readOnly"); // a file only: the source file and its folder
    QTest::newRow("version 1, a read-only file") << 1 << true;
    QTest::newRow("version 2, a read-only file") << 2 << true;
    QTest::newRow("version 2, a writable file") << 2 << false;
    QTest::newRow("version 4, a read-only file") << 4 << true;
}

void CopyTest::copy_olderSource_readAsItIsNeverUpgraded() {
    QFETCH(int, version);
    QFETCH(bool, readOnly);
    // On a server the read-only flag has no effect, so the writable row would only repeat another
    // row.
    if (onServer() && !readOnly)
        QSKIP("a file's write permission; the source of this run is on the test server");
    TestHome home;
    // An empty location of the run's kind, which the older schema statements then build.
    const QString from = newLocation(home);
    {
        RegisterFile gauges(from);
        for (const QString& statement : olderSchema(version))
            gauges.exec(statement);
        // The Lock B is set so that the copy can be checked to clear it.
        gauges.addRow({{"GaugeID", "G-2"},
                       {"GaugeNo1", "R-9"},
                       {"CalDate1", "2024-02-29"},
                       {"Use1", 12.5},
                       {"ClockNo1", "*47"},
                       {"Lock", "B"}});
        gauges.addRow({{"GaugeID", "g-1"}, {"Loc3", "Store"}});
        // The plan columns are only set for schemas from version 2 on.
        if (version >= 2)
            gauges.exec(QStringLiteral("UPDATE Gauges SET IntervalMonths1 = 12, UseAtCal1 = 10 WHERE GaugeID = 'G-2'"));
        RegisterFile(from, jigsTable()).addRow({{"JigID", "J-1"}, {"Comments", "line 1\nline 2"}, {"Lock", "A"}});
    }
    // Confirms that the statements built a register of the requested version before copying.
    QCOMPARE(versionOf(from), version);
    const QString folder = home.path();
    if (readOnly && !onServer()) {
        // As on a read-only share: neither the file nor a journal beside it can be written.
        QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // The state is read after the permissions are set, so it describes exactly what the copy is
    // given.
    const QString before = stateOf(from);
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    TestHome other;
    const QString to = newLocation(other);
    const Outcome out = copyRegister(from, to);
    // As above, write access is restored before any check can return early.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(out.ok(), qPrintable(out.problem().text));
    // The source as it was, byte for byte (or its schema, on a server), and nothing written beside it.
    QCOMPARE(stateOf(from), before);
    QCOMPARE(versionOf(from), version);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);

    // The target is a register of this version with the source's rows; what the source's version lacked is empty.
    QCOMPARE(versionOf(to), registerVersion());
    RegisterFile copied(to);
    QCOMPARE(copied.identities(), (QStringList{QStringLiteral("G-2"), QStringLiteral("g-1")}));
    QCOMPARE(copied.value(QStringLiteral("G-2"), QStringLiteral("Use1")).toDouble(), 12.5);
    QCOMPARE(copied.value(QStringLiteral("G-2"), QStringLiteral("CalDate1")).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(copied.value(QStringLiteral("G-2"), QStringLiteral("ClockNo1")).toString(), QStringLiteral("*47"));
    QCOMPARE(copied.value(QStringLiteral("g-1"), QStringLiteral("Loc3")).toString(), QStringLiteral("Store"));
    QCOMPARE(copied.lockOf(QStringLiteral("G-2")), QString());
    // The plan values are null exactly when the source's version is below 2.
    QCOMPARE(copied.isNull(QStringLiteral("G-2"), QStringLiteral("IntervalMonths1")), version < 2);
    QCOMPARE(copied.isNull(QStringLiteral("G-2"), QStringLiteral("UseAtCal1")), version < 2);
    // IntervalUses1 was never set, so it is null for every version.
    QVERIFY(copied.isNull(QStringLiteral("G-2"), QStringLiteral("IntervalUses1")));
    QCOMPARE(RegisterFile(to, jigsTable()).value(QStringLiteral("J-1"), QStringLiteral("Comments")).toString(),
             QStringLiteral("line 1\nline 2"));
    // Tables with no source rows, the history and every calibration table, stay empty.
    QCOMPARE(copied.scalar(QStringLiteral("SELECT count(*) FROM History")).toInt(), 0);
    for (const TableInfo* table : calibrationTables())
        QCOMPARE(copied.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table->table)).toInt(), 0);
}

// Each row gives the table, the column, an SQL expression to store in G-2's row or in its history
// entry, and a phrase the refusal must contain.
void CopyTest::copy_valueNoRegisterTakes_refusedNamingRowAndColumn_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value"); // an SQL expression, stored into G-2's row (or its history entry) as is
    QTest::addColumn<QString>("told");
    const QString gauges = QStringLiteral("Gauges");
    const QString history = QStringLiteral("History");
    // What no register can hold as text, number or date.
    QTest::newRow("binary data in a text") << gauges << "GaugeNo1"
                                           << "X'00FF10'"
                                           << "bytes that are not valid text";
    QTest::newRow("invalid UTF-8 in a text") << gauges << "Loc2"
                                             << "CAST(X'4265C328' AS TEXT)"
                                             << "bytes that are not valid text";
    QTest::newRow("a lone surrogate in a text") << history << "NewValue"
                                                << "CAST(X'41EDA080' AS TEXT)"
                                                << "bytes that are not valid text";
    // char(0) puts a NUL between two letters inside a single text value.
    QTest::newRow("NUL in a text") << gauges << "ClockNo3"
                                   << "'A' || char(0) || 'B'"
                                   << "a NUL character";
    QTest::newRow("text in a number") << gauges << "Use4"
                                      << "'eleven'"
                                      << "the text \"eleven\", not a number";
    QTest::newRow("binary data in a number") << gauges << "Use1"
                                             << "X'01'"
                                             << "binary data, not a number";
    QTest::newRow("text in a plan column") << gauges << "IntervalMonths5"
                                           << "'every year'"
                                           << "the text \"every year\", not a number";
    // Dates that are no days, though in the date's form: both engines' checks let them by.
    QTest::newRow("31 February") << gauges << "CalDate1"
                                 << "'2026-02-31'"
                                 << "\"2026-02-31\", which is no day of the calendar";
    QTest::newRow("the zero date") << gauges << "CalDate6"
                                   << "'0000-00-00'"
                                   << "\"0000-00-00\", which is no day of the calendar";
    QTest::newRow("month 13") << gauges << "CalDate2"
                              << "'2026-13-01'"
                              << "\"2026-13-01\", which is no day of the calendar";
    // The history's time is kept in one form, which sorts as time does.
    QTest::newRow("a number for a history time") << history << "At"
                                                 << "1765708436"
                                                 << "\"1765708436\", not a time as the history keeps it";
    QTest::newRow("a history time in another form") << history << "At"
                                                    << "'2026-12-14 10:33:56'"
                                                    << "not a time as the history keeps it";
    QTest::newRow("a history time of no day") << history << "At"
                                              << "'2026-02-30T10:33:56.123Z'"
                                              << "not a time as the history keeps it";
    // A server keeps a use's slot in an integer column: it refuses what is past 32 bits and rounds what is no whole
    // number.
    QTest::newRow("a slot past 32 bits") << history << "Slot"
                                         << "4294967297"
                                         << "the number 4294967297, not a whole number from -2147483648 to 2147483647";
    QTest::newRow("a slot that is no whole number") << history << "Slot"
                                                    << "2.5"
                                                    << "the number 2.5, not a whole number";
}

// The file source gets one history entry for G-2 and then one bad value; the copy must fail,
// naming the identity, table, column and reason, and leave the target as it was.
void CopyTest::copy_valueNoRegisterTakes_refusedNamingRowAndColumn() {
    // Only a file holds such values (SQLite keeps what it is given); the copy goes to the run's kind of register.
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, told);
    TestHome home;
    const QString from = fileRegister(home, 3);
    RawDb raw(from);
    raw.exec(QStringLiteral("INSERT INTO History (Identity, At, Station, Login, TableName, Action, Field, OldValue, "
                            "NewValue, ClockNo, Slot, GaugeRef) VALUES ('G-2', '2026-12-14T10:33:56.123Z', 'A', "
                            "'anna', 'Gauges', 'Use', 'Use1', '1', '2', '47', 1, 'R-1')"));
    // History rows are identified by their Identity column and Gauges rows by GaugeID.
    const QString identity = table == QLatin1String("History") ? QStringLiteral("Identity") : QStringLiteral("GaugeID");
    // The value is spliced into the SQL text rather than bound, so expressions such as CAST or
    // concatenation are evaluated by SQLite.
    raw.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = 'G-2'").arg(table, column, value, identity));
    TestHome other;
    const QString to = newLocation(other);
    const QString before = stateOf(to);

    const Outcome out = copyRegister(from, to);
    QVERIFY(!out.ok());
    // For the Use4 row, for example, the message must contain GaugeID "G-2", "table Gauges,",
    // "column Use4:" and the told phrase.
    for (const QString& part : {QStringLiteral("%1 \"G-2\"").arg(identity), QStringLiteral("table %1,").arg(table),
                                QStringLiteral("column %1:").arg(column), told, QStringLiteral("Nothing was copied")})
        QVERIFY2(out.problem().text.contains(part), qPrintable(out.problem().text));
    QCOMPARE(stateOf(to), before);
    // Nothing made for the copy is left beside the target either.
    QCOMPARE(QDir(other.path()).entryList(QDir::Files).filter(QStringLiteral(".mdb")), QStringList{});
}

// On files only: the target is a named pipe, which the copy must refuse without opening it,
// leaving the pipe in place.
void CopyTest::copy_targetNotARegularFile_refusedAtOnce() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString from = fileRegister(home, 1);
    // Opened for writing, a pipe would wait for a reader for ever.
    const QString pipe = home.filePath(QStringLiteral("Pipe.mdb"));
    // mkfifo returns 0 on success and creates the pipe with owner read and write permissions.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const Outcome out = copyRegister(from, pipe);
    QVERIFY(!out.ok());
    QVERIFY2(out.problem().text.contains(QStringLiteral("not a regular file")), qPrintable(out.problem().text));
    QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
}

// A name of 247 bytes plus the eight bytes of "-journal" makes 255, while 248 makes 256 and is
// refused.
void CopyTest::copy_longTargetName_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("copied");
    // Within the limit with the "-journal" SQLite puts beside it; not so when that would pass 255 bytes.
    QTest::newRow("240 bytes") << 240 << true;
    QTest::newRow("247 bytes") << 247 << true;
    QTest::newRow("248 bytes") << 248 << false;
}

void CopyTest::copy_longTargetName() {
    CORVANE_FILE_ONLY();
    QFETCH(int, bytes);
    QFETCH(bool, copied);
    TestHome home;
    const QString from = fileRegister(home, 2);
    TestHome other;
    // Two-byte characters, so that a temporary name cut short must be cut between characters.
    const QString name = QString(bytes / 2 - 2, QChar(0x00e9)) + QString(bytes % 2, u'x') + QStringLiteral(".mdb");
    QCOMPARE(QFile::encodeName(name).size(), bytes);
    const QString to = other.filePath(name);
    const Outcome out = copyRegister(from, to);
    QCOMPARE(out.ok(), copied);
    if (copied) {
        QCOMPARE(RegisterFile(to).count(), 2);
    } else {
        // The refusal states the target name's length in bytes.
        QVERIFY2(out.problem().text.contains(QStringLiteral("%1 bytes long").arg(bytes)),
                 qPrintable(out.problem().text));
    }
    // After success only the target is left; after a refusal nothing is left at all, not even a
    // temporary file.
    QCOMPARE(QDir(other.path()).entryList(QDir::Files), copied ? QStringList{name} : QStringList{});
}

// On files only: writeRegister calls the callback once per table, and for Gauges it writes one row
// and then copies another register to the target path. On finishing, the write must find that file
// there, refuse, and leave it alone.
void CopyTest::copy_fileAppearsAtNewTargetMeanwhile_neitherReplacedNorRemoved() {
    CORVANE_FILE_ONLY();
    // What two copies racing for one new target do to each other, in one process: the one that finishes second
    // finds the first's register in place.
    TestHome home;
    const QString to = home.filePath(QStringLiteral("Target.mdb"));
    const QString other = home.filePath(QStringLiteral("Other.mdb"));
    QVERIFY(createRegister(other).ok());
    RegisterFile(other).addRows({QStringLiteral("FIRST")});
    const Outcome out =
        writeRegister(to, [&](const TableInfo& table, const std::function<bool(const QVariantList&)>& put) -> Outcome {
            // No other table gets rows.
            if (&table != &gaugesTable())
                return Outcome::success();
            // The row has every column null except the first, which is set to SECOND.
            QVariantList row(table.columns.size());
            row[0] = QStringLiteral("SECOND");
            put(row);
            // The other copy's register is put in place now.
            if (!QFile::copy(other, to))
                return Outcome::failure(QStringLiteral("the test could not put its register in place"));
            return Outcome::success();
        });
    QVERIFY(!out.ok());
    QVERIFY2(out.problem().text.contains(QStringLiteral("appeared there meanwhile")), qPrintable(out.problem().text));
    // The target still holds the other register's row, so it was not replaced.
    QCOMPARE(RegisterFile(to).identities(), QStringList{QStringLiteral("FIRST")});
    // The pattern also matches hidden files, so no build or journal named after the target is
    // left.
    QCOMPARE(QDir(home.path()).entryList({QStringLiteral("Target*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Target.mdb")});
}

// The counts -1, 0 and 1 stand for no file at the target, an empty register there, and a register
// holding one jig.
void CopyTest::copy_buildsLeftBeside_onlyAbandonedOnesRemoved_data() {
    QTest::addColumn<int>("rowsAtTarget"); // -1: no file at the target
    QTest::addColumn<bool>("copied");
    QTest::newRow("no file at the target") << -1 << true;
    QTest::newRow("an empty register at the target") << 0 << true;
    QTest::newRow("a register with rows at the target (refused)") << 1 << false;
}

void CopyTest::copy_buildsLeftBeside_onlyAbandonedOnesRemoved() {
    CORVANE_FILE_ONLY();
    QFETCH(int, rowsAtTarget);
    QFETCH(bool, copied);
    TestHome home;
    const QString from = fileRegister(home, 1);
    TestHome other;
    const QString to = other.filePath(QStringLiteral("Target.mdb"));
    // A non-negative count creates a register at the target holding that many jigs named J-1.
    if (rowsAtTarget >= 0) {
        QVERIFY(createRegister(to).ok());
        RegisterFile(to, jigsTable()).addRows(QStringList(rowsAtTarget, QStringLiteral("J-1")));
    }
    // What killed copies leave: a build with its journal, just made (no process holds it: a kill ends its lock), and
    // a journal whose build is gone.
    const QString abandoned = to + QStringLiteral(".corvane-new-0badf00d");
    other.write(QFileInfo(abandoned).fileName(), "half a register");
    other.write(QFileInfo(abandoned).fileName() + QStringLiteral("-journal"), "its journal");
    other.write(QStringLiteral("Target.mdb.corvane-new-0000beef-journal"), "a journal alone");
    // A build another copy is making at this moment (it holds its lock), a file of the user's that looks alike, and
    // builds for other targets, one of whose names begins with this target's.
    const Result<std::unique_ptr<BuildFile>> going = BuildFile::create(to);
    QVERIFY2(going.ok(), qPrintable(going.problem().text));
    // Apart from the live build, these names differ from an abandoned build's in the suffix, the
    // target name or the missing ".mdb", so the copy must keep them all.
    const QStringList kept{QFileInfo((*going)->path()).fileName(), QStringLiteral("Target.mdb.corvane-new-notmine"),
                           QStringLiteral("Elsewhere.mdb.corvane-new-0badf00d"),
                           QStringLiteral("Target.mdb-2.corvane-new-0badf00d"),
                           QStringLiteral("Target.corvane-new-0badf00d")};
    // The live build's file already exists, so only the look-alikes are written.
    for (const QString& name : kept.mid(1))
        other.write(name, "not this target's build");

    const Outcome out = copyRegister(from, to);
    QVERIFY2(out.ok() == copied, qPrintable(out.problem().text));
    // CorvanePos.ini is dropped from the listing because it is no file this copy makes or removes.
    QStringList left = QDir(other.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("CorvanePos.ini"));
    QStringList expected = kept;
    expected << QStringLiteral("Target.mdb");
    // The expected list is sorted to match the name-ordered listing.
    expected.sort();
    QCOMPARE(left, expected);
    // Only the source's one gauge is copied; a refused target keeps its jigs and no gauges.
    QCOMPARE(RegisterFile(to).count(), copied ? 1 : 0);
}

QTEST_GUILESS_MAIN(CopyTest)
#include "tst_copy.moc"
