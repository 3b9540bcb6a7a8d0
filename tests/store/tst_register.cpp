// SPDX-License-Identifier: MIT
// The register file: its schema and its upgrades, a commit cut short, and connections to a server register.

#include "common/RegisterFile.h"
#include "store/RecordView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// pg_ctl on the test server (as the user that runs it); its output when it failed.
std::optional<QString> serverControl(const QStringList& args) {
    const QString pgCtl = qEnvironmentVariable("CORVANE_TEST_POSTGRES_BIN") + QStringLiteral("/pg_ctl");
    QStringList command{pgCtl, QStringLiteral("-D"), qEnvironmentVariable("CORVANE_TEST_POSTGRES_DATA"),
                        QStringLiteral("-w")};
    command << args;
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll());
    return std::nullopt;
}

// What a view told, in order: a store test has no window to tell it through.
struct Told {
    QList<StoreProblem> problems;
    std::function<void(const StoreProblem&)> handler() {
        return [this](const StoreProblem& problem) { problems << problem; };
    }
};

} // namespace

class RegisterTest : public QObject {
    Q_OBJECT
private slots:
    void newRegister_hasSchemaIndexesAndVersion();
    void identityIndex_uniqueIgnoringAsciiCase();
    void interruptedCommit_rolledBackAndRegisterOpens();
    void openingOlderRegister_upgradesInPlace();
    void serverStoppedMidSession_toldThenNextActivationConnects();
    void serviceFile_lineNamesOnlyTheService();
    void checksOfManyRegisters_keepFewConnections();
};

void RegisterTest::newRegister_hasSchemaIndexesAndVersion() {
    CORVANE_FILE_ONLY();
    TestHome home;
    const QString path = newRegister(home);
    QCOMPARE(checkLocation(path).kind, Location::Register);
    // Built under another name and moved into place: nothing else is left beside it.
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("Corvane.mdb")});
    RawDb raw(path);
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), registerVersion());
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                       "ORDER BY name")),
             QStringList({QStringLiteral("GaugeID"), QStringLiteral("JigID")}));
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        QStringList expected{kRowKey};
        for (const Column& column : table->columns)
            expected << column.name;
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table->table}), expected);
    }
    // A gauge set with all slots empty is a valid row.
    raw.exec(QStringLiteral("INSERT INTO Gauges (GaugeID) VALUES ('G-1')"));
    QCOMPARE(checkLocation(path).kind, Location::Register);
}

void RegisterTest::identityIndex_uniqueIgnoringAsciiCase() {
    TestHome home;
    const QString path = newRegister(home);
    RawDb raw(path);
    raw.exec(QStringLiteral("INSERT INTO Jigs (JigID) VALUES ('jig-a')"));
    QSqlQuery query(raw.db());
    QVERIFY(!query.exec(QStringLiteral("INSERT INTO Jigs (JigID) VALUES ('JIG-A')")));
    // Only ASCII letters fold: other letters stay apart, as in the older store.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO Jigs (JigID) VALUES ('jig-ä')")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO Jigs (JigID) VALUES ('JIG-Ä')")));
}

void RegisterTest::interruptedCommit_rolledBackAndRegisterOpens() {
    CORVANE_FILE_ONLY();
    // A workstation that stops in the middle of a commit leaves the register and its journal behind. The copy of
    // both, taken while a write is under way, is exactly that state.
    TestHome home;
    const QString path = newRegister(home);
    QStringList ids;
    for (int i = 0; i < 400; ++i)
        ids << QStringLiteral("G-%1").arg(i);
    RegisterFile(path).addRows(ids);
    const QString crashed = home.filePath(QStringLiteral("Crashed.mdb"));
    {
        RawDb raw(path);
        QSqlDatabase db = raw.db();
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA cache_size = 1"))); // spill changed pages into the file early
        QVERIFY(query.exec(QStringLiteral("BEGIN")));
        QVERIFY(query.exec(QStringLiteral("UPDATE Gauges SET Loc1 = 'half written', Loc2 = hex(randomblob(200))")));
        QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(path, crashed));
        QVERIFY(QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(checkLocation(crashed).kind, Location::Register);
    QCOMPARE(RawDb(crashed).scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Loc1 = 'half written'")).toInt(),
             0);
    QCOMPARE(RawDb(crashed).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 400);
}

void RegisterTest::openingOlderRegister_upgradesInPlace() {
    // A register of version 0: marked as ours, no tables yet. Opening it applies every step.
    TestHome home;
    const QString path = home.files().ResolveDatabasePath();
    {
        RawDb raw(path);
        raw.exec(QStringLiteral("PRAGMA application_id = %1").arg(0x436F7276));
    }
    QCOMPARE(checkLocation(path).kind, Location::Register);
    Told told;
    RecordView view(gaugesTable());
    view.setProblemHandler(told.handler());
    view.setDatabaseName(path);
    QVERIFY(view.Refresh());
    QVERIFY(view.eof());
    QCOMPARE(RawDb(path).scalar(QStringLiteral("PRAGMA user_version")).toInt(), registerVersion());
    QVERIFY(told.problems.isEmpty());
}

void RegisterTest::serverStoppedMidSession_toldThenNextActivationConnects() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_register_postgres");
    TestHome home;
    const QString line = newRegister(home);
    RegisterFile(line).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Told told;
    RecordView view(gaugesTable());
    view.setProblemHandler(told.handler());
    view.setDatabaseName(line);
    QVERIFY(view.Refresh());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-1"));
    // The check every activation makes keeps its connection too.
    QCOMPARE(checkLocation(line).kind, Location::Register);

    if (auto failed = serverControl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}))
        QFAIL(qPrintable(*failed));
    QVERIFY(!view.MoveNext());
    QCOMPARE(told.problems.size(), 1);
    const QString toldText = told.problems.last().text;
    // restart: the server comes back with the options it was started with (its port and socket folder).
    if (auto failed = serverControl({QStringLiteral("restart")}))
        QFAIL(qPrintable(*failed));
    QVERIFY2(toldText.contains(line) && toldText.contains(QStringLiteral("failed or was lost")), qPrintable(toldText));

    // The kept connections died with the server: the next activation connects again.
    QCOMPARE(checkLocation(line).kind, Location::Register);
    QVERIFY(view.Refresh());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-1"));
    QVERIFY(view.MoveNext());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-2"));
    QCOMPARE(told.problems.size(), 1);
}

void RegisterTest::serviceFile_lineNamesOnlyTheService() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_register_postgres");
    TestHome home;
    const QString line = newRegister(home);
    RegisterFile(line).addRows({QStringLiteral("G-1")});
    // Everything the line said, and the schema, in a service of libpq's service file; the password stays in the
    // password file.
    const QUrl url(line);
    const QString schema =
        QUrlQuery(url).queryItemValue(QStringLiteral("options"), QUrl::FullyDecoded).section(QLatin1Char('='), 1);
    QTemporaryDir folder;
    const QString serviceFile = folder.filePath(QStringLiteral("pg_service.conf"));
    writeFile(serviceFile,
              QStringLiteral("[corvane]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\noptions=-c search_path=%5\n")
                  .arg(url.host())
                  .arg(url.port())
                  .arg(url.path().mid(1), url.userName(), schema)
                  .toUtf8());
    const QByteArray before = qgetenv("PGSERVICEFILE");
    qputenv("PGSERVICEFILE", QFile::encodeName(serviceFile));
    const QString serviceLine = QStringLiteral("postgresql:///?service=corvane");
    const LocationCheck found = checkLocation(serviceLine);
    RecordView view(gaugesTable());
    view.setDatabaseName(serviceLine);
    const bool opened = view.Refresh();
    const QString shown = view.value(QStringLiteral("GaugeID")).toString();
    view.close();
    if (before.isNull())
        qunsetenv("PGSERVICEFILE");
    else
        qputenv("PGSERVICEFILE", before);
    QVERIFY2(found.kind == Location::Register, qPrintable(found.message));
    QVERIFY(opened);
    QCOMPARE(shown, QStringLiteral("G-1"));
}

void RegisterTest::checksOfManyRegisters_keepFewConnections() {
    if (!onServer())
        QSKIP("needs the test server: runs as tst_register_postgres");
    QList<std::shared_ptr<TestHome>> homes;
    for (int i = 0; i < 8; ++i) {
        homes << std::make_shared<TestHome>();
        QCOMPARE(checkLocation(newRegister(*homes.last())).kind, Location::Register);
    }
    TestHome home;
    const int held = RawDb(newLocation(home))
                         .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                                "'Corvane Control' AND pid <> pg_backend_pid()"))
                         .toInt();
    QVERIFY2(held >= 1 && held <= 4, qPrintable(QString::number(held)));
}

QTEST_GUILESS_MAIN(RegisterTest)
#include "tst_register.moc"
