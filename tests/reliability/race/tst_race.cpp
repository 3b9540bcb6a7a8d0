// SPDX-License-Identifier: MIT
// Copies and imports of the real program racing for one new target, and a copy killed on the way: one command wins,
// the others fail, and none removes what it did not make. The target is of the run's kind (a file, or a new schema
// on the test server). CORVANE_RACE_ROUNDS sets the rounds of the race (a few by default; more for the figures in
// docs/reliability.md).

#include "common/JetTestFiles.h"
#include "common/ProgramRun.h"
#include "common/RegisterFile.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

// Starts count programs with these arguments at once, in folder, and waits for them all.
std::vector<Run> race(const QStringList& arguments, int count, const QString& folder) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < count; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setWorkingDirectory(folder);
    }
    for (auto& process : processes)
        process->start(QStringLiteral(CORVANE_PROGRAM), arguments);
    std::vector<Run> runs;
    for (auto& process : processes) {
        Run run;
        if (process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit)
            run.exitCode = process->exitCode();
        run.out = QString::fromLocal8Bit(process->readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process->readAllStandardError());
        runs.push_back(run);
    }
    return runs;
}

// A register file with gauge sets G-1 .. G-gauges and jigs J-1 .. J-jigs.
void fillSource(const QString& path, int gauges, int jigs) {
    QVERIFY(createRegister(path).ok());
    RawDb source(path);
    source.exec(QStringLiteral("INSERT INTO Gauges (GaugeID, GaugeNo1, Use1) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                               "ALL SELECT i + 1 FROM n WHERE i < %1) SELECT 'G-' || i, 'R-' || i, i FROM n")
                    .arg(gauges));
    source.exec(QStringLiteral("INSERT INTO Jigs (JigID, PartNumber) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < %1) SELECT 'J-' || i, 'P' FROM n")
                    .arg(jigs));
}

// What a command makes on the way and must never leave: builds of a register or of a file of rows set aside.
QStringList buildsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.corvane-new-*")}, QDir::Files | QDir::Hidden);
}

// A target of the run's kind that holds nothing yet: a file that does not exist, or a new, empty schema.
QString newTarget(const TestHome& home) {
    return onServer() ? newLocation(home) : home.filePath(QStringLiteral("Target.mdb"));
}

} // namespace

class RaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void racingForOneNewTarget_oneWinsNothingRemoved_data();
    void racingForOneNewTarget_oneWinsNothingRemoved();
    void killedCopy_targetAsItWasNextCommandClearsItsBuild();

private:
    TestHome m_sourceHome;
    QString m_source;
};

void RaceTest::initTestCase() {
    m_source = m_sourceHome.filePath(QStringLiteral("Source.mdb"));
    fillSource(m_source, 100, 20000);
}

void RaceTest::racingForOneNewTarget_oneWinsNothingRemoved_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("gauges");
    QTest::addColumn<int>("jigs");
    QTest::newRow("copy") << QString() << 100 << 20000;
    QTest::newRow("import of a Jet file") << jetTestFile(QStringLiteral("register.mdb")) << 830 << 3;
}

void RaceTest::racingForOneNewTarget_oneWinsNothingRemoved() {
    QFETCH(QString, source);
    QFETCH(int, gauges);
    QFETCH(int, jigs);
    if (source.isEmpty())
        source = m_source;
    else
        CORVANE_NEED_JET_TEST_FILES();
    const int rounds =
        qEnvironmentVariableIsSet("CORVANE_RACE_ROUNDS") ? qEnvironmentVariableIntValue("CORVANE_RACE_ROUNDS") : 4;
    constexpr int kRacers = 3;
    int won = 0;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        TestHome home;
        const QString to = newTarget(home);
        const std::vector<Run> runs = race({QStringLiteral("--copy-register"), source, to}, kRacers, home.path());
        int winners = 0;
        QString all;
        for (const Run& run : runs) {
            all += printed(run) + QLatin1Char('\n');
            if (run.exitCode == 0) {
                ++winners;
                QVERIFY2(run.out.contains(QStringLiteral("The register is")), qPrintable(all));
            } else {
                QVERIFY2(run.exitCode == 1 && run.err.startsWith(QStringLiteral("corvane: the register was not")),
                         qPrintable(all));
            }
        }
        // Exactly one command reports the register written, and its register is there, whole.
        QVERIFY2(winners == 1, qPrintable(all));
        QVERIFY2(onServer() || QFileInfo::exists(to), qPrintable(all));
        QCOMPARE(RegisterFile(to).count(), gauges);
        QCOMPARE(RegisterFile(to, jigsTable()).count(), jigs);
        QVERIFY2(buildsIn(home.path()).isEmpty(), qPrintable(buildsIn(home.path()).join(u' ')));
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*set-aside*")}, QDir::Files), QStringList{});
        won += winners;
        refused += kRacers - winners;
    }
    qInfo("%s: %d rounds of %d commands at once into one new target: %d written, %d refused, 0 registers lost",
          QTest::currentDataTag(), rounds, kRacers, won, refused);
}

void RaceTest::killedCopy_targetAsItWasNextCommandClearsItsBuild() {
    TestHome sourceHome;
    const QString source = sourceHome.filePath(QStringLiteral("Big.mdb"));
    fillSource(source, 100, 200000);
    TestHome home;
    const QString to = newTarget(home);

    // Killed while it writes the jigs.
    QProcess copy;
    copy.setWorkingDirectory(home.path());
    copy.start(QStringLiteral(CORVANE_PROGRAM), {QStringLiteral("--copy-register"), source, to});
    QString out;
    while (!out.contains(QStringLiteral("Jigs: 10000 rows copied")) && copy.waitForReadyRead(60000))
        out += QString::fromLocal8Bit(copy.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Jigs: 10000 rows copied")), qPrintable(out));
    copy.kill();
    QVERIFY(copy.waitForFinished(10000));
    QVERIFY2(!out.contains(QStringLiteral("The register is copied")), qPrintable(out));

    // Nothing at the target: no register file, or a schema without tables once the server has seen the connection go.
    if (onServer()) {
        RawDb target(to);
        QTRY_COMPARE_WITH_TIMEOUT(target
                                      .column(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                             "table_schema = current_schema()"))
                                      .size(),
                                  0, 20000);
    } else {
        QVERIFY(!QFileInfo::exists(to));
        // Only its own build is left, which nothing opens.
        QVERIFY2(!buildsIn(home.path()).isEmpty(), "the killed copy left no build: it was killed too late to tell");
    }

    // The next command into that target makes its register and takes the abandoned build away.
    const std::vector<Run> again = race({QStringLiteral("--copy-register"), source, to}, 1, home.path());
    QVERIFY2(again.front().exitCode == 0, qPrintable(printed(again.front())));
    QCOMPARE(RegisterFile(to, jigsTable()).count(), 200000);
    QCOMPARE(buildsIn(home.path()), QStringList{});
}

QTEST_MAIN(RaceTest)
#include "tst_race.moc"
