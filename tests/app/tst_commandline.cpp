// SPDX-License-Identifier: MIT
// The program run from the command line to move a register: its exit codes, its progress, and what it prints when
// it refuses.

#include "common/RegisterFile.h"
#include "common/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runProgram(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("the program did not end");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString printed(const Run& run) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(run.exitCode).arg(run.out, run.err);
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void copyRegister_longCopy_progressAndExitZero();
    void copyRegister_refused_data();
    void copyRegister_refused();
};

void CommandLineTest::copyRegister_longCopy_progressAndExitZero() {
    // From the run's kind of register (a file, or the test server) to a new file.
    TestHome home;
    const QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")}, {QStringLiteral("W")});
    RawDb(from).exec(QStringLiteral("INSERT INTO Jigs (JigID, PartNumber) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 25000) SELECT 'J-' || i, 'P' FROM n"));
    TestHome other;
    const QString to = QDir(other.path()).filePath(QStringLiteral("Moved.mdb"));

    const Run run = runProgram({QStringLiteral("--copy-register"), from, to});
    QVERIFY2(run.exitCode == 0, qPrintable(printed(run)));
    QVERIFY2(run.err.isEmpty(), qPrintable(printed(run)));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral("Copying the register %1 to %2 ...").arg(from, to),
                                 QStringLiteral("Gauges: 2 rows copied"), QStringLiteral("Jigs: 10000 rows copied"),
                                 QStringLiteral("Jigs: 20000 rows copied"), QStringLiteral("Jigs: 25000 rows copied"),
                                 QStringLiteral("The register is copied.")}));
    QCOMPARE(RegisterFile(to).identities(), (QStringList{QStringLiteral("G-1"), QStringLiteral("G-2")}));
    QCOMPARE(RegisterFile(to).lockOf(QStringLiteral("G-1")), QString());
    QCOMPARE(RegisterFile(to, jigsTable()).count(), 25000);
}

void CommandLineTest::copyRegister_refused_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("told"); // on standard error
    QTest::newRow("target holds rows") << QStringLiteral("target holds rows") << 1
                                       << QStringList{QStringLiteral("corvane: the register was not copied:"),
                                                      QStringLiteral("already holds 1 rows in its table Jigs")};
    QTest::newRow("no register at the source")
        << QStringLiteral("missing source") << 1 << QStringList{QStringLiteral("the register was not copied")};
    QTest::newRow("password in a line") << QStringLiteral("password") << 1
                                        << QStringList{QStringLiteral("holds a password"), QStringLiteral("~/.pgpass")};
    QTest::newRow("one location only") << QStringLiteral("one location") << 2
                                       << QStringList{QStringLiteral("takes two locations"),
                                                      QStringLiteral("Usage: corvane")};
}

void CommandLineTest::copyRegister_refused() {
    QFETCH(QString, what);
    QFETCH(int, exitCode);
    QFETCH(QStringList, told);
    TestHome home;
    QString from = newRegister(home);
    RegisterFile(from).addRows({QStringLiteral("G-1")});
    TestHome other;
    const QString to = newRegister(other);
    RegisterFile(to, jigsTable()).addRows({QStringLiteral("J-9")}, {QStringLiteral("B")});
    const QString secret = QStringLiteral("Sesame-42");
    QStringList arguments{QStringLiteral("--copy-register"), from, to};
    if (what == QLatin1String("target holds rows")) {
    } else if (what == QLatin1String("missing source")) {
        arguments[1] = QDir(home.path()).filePath(QStringLiteral("nothing-here.mdb"));
    } else if (what == QLatin1String("password")) {
        arguments[1] = QStringLiteral("postgresql://someone:%1@127.0.0.1:1/register").arg(secret);
    } else {
        arguments.removeLast();
    }

    const Run run = runProgram(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(printed(run)));
    for (const QString& part : told)
        QVERIFY2(run.err.contains(part), qPrintable(printed(run)));
    QVERIFY2(!run.out.contains(secret) && !run.err.contains(secret), qPrintable(printed(run)));
    // The target is as it was.
    QCOMPARE(RegisterFile(to).count(), 0);
    QCOMPARE(RegisterFile(to, jigsTable()).identities(), QStringList{QStringLiteral("J-9")});
    QCOMPARE(RegisterFile(to, jigsTable()).lockOf(QStringLiteral("J-9")), QStringLiteral("B"));
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
