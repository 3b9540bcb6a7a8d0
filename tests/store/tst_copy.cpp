// SPDX-License-Identifier: MIT
// Moving a register between locations: from the run's kind of register (a file, or the test server) to a file and
// back, and the refusal of a target that holds rows.

#include "common/RawDb.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "store/RegisterCopy.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

class CopyTest : public QObject {
    Q_OBJECT
private slots:
    void copy_toFileAndBack_keepsOrderAndValuesClearsStamps();
    void copy_intoRegisterWithRows_refusedAndTargetUnchanged();
    void copy_rowsAddedToTargetMeanwhile_waitedForAndRefused();
};

void CopyTest::copy_toFileAndBack_keepsOrderAndValuesClearsStamps() {
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile gauges(from);
    gauges.addGaugeSet(QStringLiteral("G-2"), QStringLiteral("R-9"), 12.5, QStringLiteral("C-1"), QStringLiteral("7"));
    gauges.addGaugeSet(QStringLiteral("g-1"));
    gauges.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-3")},
                   {gaugeSlotColumn("CalDate", 0), QStringLiteral("2024-02-29")}});
    RegisterFile(from, jigsTable()).addRows({QStringLiteral("J-2"), QStringLiteral("J-1")}, {QStringLiteral("A")});

    TestHome fileHome;
    const QString file = QDir(fileHome.path()).filePath(QStringLiteral("Copy.mdb"));
    QStringList told;
    const Outcome out = copyRegister(
        from, file, [&](const QString& table, qint64 rows) { told << QStringLiteral("%1 %2").arg(table).arg(rows); });
    QVERIFY2(out.ok(), qPrintable(out.error));
    QCOMPARE(told, (QStringList{QStringLiteral("Gauges 3"), QStringLiteral("Jigs 2")}));

    TestHome backHome;
    const QString back = newLocation(backHome);
    const Outcome in = copyRegister(file, back);
    QVERIFY2(in.ok(), qPrintable(in.error));

    for (const QString& location : {file, back}) {
        RegisterFile copied(location);
        QCOMPARE(copied.identities(),
                 (QStringList{QStringLiteral("G-2"), QStringLiteral("g-1"), QStringLiteral("G-3")}));
        QCOMPARE(copied.value(QStringLiteral("G-2"), gaugeSlotColumn("Use", 0)).toDouble(), 12.5);
        QCOMPARE(copied.value(QStringLiteral("G-2"), gaugeSlotColumn("GaugeNo", 0)).toString(), QStringLiteral("R-9"));
        QCOMPARE(copied.value(QStringLiteral("G-3"), gaugeSlotColumn("CalDate", 0)).toString(),
                 QStringLiteral("2024-02-29"));
        QVERIFY(copied.isNull(QStringLiteral("g-1"), gaugeSlotColumn("Use", 0)));
        QCOMPARE(copied.scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Lock <> ''")).toInt(), 0);
        RegisterFile jigs(location, jigsTable());
        QCOMPARE(jigs.identities(), (QStringList{QStringLiteral("J-2"), QStringLiteral("J-1")}));
        QCOMPARE(jigs.lockOf(QStringLiteral("J-2")), QString());
        QCOMPARE(checkLocation(location).kind, Location::Register);
    }
}

void CopyTest::copy_intoRegisterWithRows_refusedAndTargetUnchanged() {
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    TestHome other;
    const QString to = newRegister(other);
    RegisterFile(to, jigsTable()).addRows({QStringLiteral("J-9")}, {QStringLiteral("B")});

    const Outcome out = copyRegister(from, to);
    QVERIFY(!out.ok());
    QVERIFY2(out.error.contains(to) && out.error.contains(QStringLiteral("already holds 1 rows")),
             qPrintable(out.error));
    QCOMPARE(RegisterFile(to).count(), 0);
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-9")});
    QCOMPARE(RegisterFile(to, jigsTable()).lockOf(QStringLiteral("J-9")), QStringLiteral("B"));

    // A location that is no register at all is told, and nothing is made there.
    const QString nowhere = QDir(other.path()).filePath(QStringLiteral("missing.mdb"));
    const Outcome none = copyRegister(nowhere, to);
    QVERIFY2(!none.ok() && none.error.contains(nowhere), qPrintable(none.error));
    QVERIFY(!QFile::exists(nowhere));
}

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
    writer.start(qEnvironmentVariable("CORVANE_TEST_POSTGRES_BIN") + QStringLiteral("/psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                  to, QStringLiteral("-c"),
                  QStringLiteral("BEGIN; INSERT INTO Jigs (JigID) VALUES ('J-LATE'); SELECT pg_sleep(2); COMMIT;")});
    RawDb watch(to);
    QTRY_VERIFY_WITH_TIMEOUT(watch.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                         "AND query LIKE '%pg_sleep%' AND pid <> pg_backend_pid()"))
                                     .toInt() == 1,
                             20000);

    const Outcome out = copyRegister(from, to);
    QVERIFY(writer.waitForFinished(30000));
    QVERIFY2(writer.exitCode() == 0, writer.readAll().constData());
    QVERIFY(!out.ok());
    QVERIFY2(out.error.contains(QStringLiteral("already holds 1 rows in its table Jigs")), qPrintable(out.error));
    QCOMPARE(RegisterFile(to).count(), 0);
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-LATE")});
}

QTEST_MAIN(CopyTest)
#include "tst_copy.moc"
