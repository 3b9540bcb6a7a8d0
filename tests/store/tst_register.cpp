// SPDX-License-Identifier: MIT
// The register file: its schema and its upgrades, a commit cut short, and connections to a server register.

#include "common/RegisterFile.h"
#include "records/RecordView.h"
#include "store/StoredDate.h"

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

// Creates or truncates the file; a failed open returns from this helper only, and the test goes
// on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesIn(const QString& folder) {
    // Hidden files count too, so a dot-named leftover beside the register would show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// pg_ctl on the test server (as the user that runs it); its output when it failed.
std::optional<QString> serverControl(const QStringList& args) {
    // The server's program folder and data folder come from the environment; "-w" makes pg_ctl
    // wait until the operation finishes.
    const QString pgCtl = qEnvironmentVariable("CORVANE_TEST_POSTGRES_BIN") + QStringLiteral("/pg_ctl");
    QStringList command{pgCtl, QStringLiteral("-D"), qEnvironmentVariable("CORVANE_TEST_POSTGRES_DATA"),
                        QStringLiteral("-w")};
    command << args;
    // Run as root, the command goes through runuser as the postgres user, pg_ctl staying its first
    // argument; otherwise pg_ctl is taken off the front as the program to start.
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    // A timeout of 60 seconds or a non-zero exit returns the merged output; nullopt means the
    // command succeeded.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll());
    return std::nullopt;
}

// What a view told, in order: a store test has no window to tell it through.
struct Told {
    QList<Problem> problems;
    // The handler captures this, so the Told must outlive any view that keeps the handler.
    std::function<void(const Problem&)> handler() {
        return [this](const Problem& problem) { problems << problem; };
    }
};

// The schema version a register records.
int versionOf(const QString& location) {
    RawDb raw(location);
    if (onServer())
        return raw.scalar(QStringLiteral("SELECT max(Version) FROM CorvaneSchema")).toInt();
    return raw.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

// A table's columns in stored order, with the type each was declared with.
QStringList columnsOf(const QString& location, const QString& table) {
    // Lines read "name type"; the server folds unquoted names to lower case, hence lower(?) on the
    // table name.
    RawDb raw(location);
    if (onServer())
        return raw.column(QStringLiteral("SELECT column_name || ' ' || data_type FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() AND table_name = lower(?) "
                                         "ORDER BY ordinal_position"),
                          {table});
    return raw.column(QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info(?)"), {table});
}

// The indexes of a table with the columns they cover, as the engine reports them.
QStringList indexesOf(const QString& location, const QString& table) {
    // The regexp drops the schema qualifier after " ON ", so index definitions from different
    // schemas compare equal.
    RawDb raw(location);
    if (onServer())
        return raw.column(QStringLiteral("SELECT regexp_replace(indexdef, ' ON [^ ]+\\.', ' ON ') FROM pg_indexes "
                                         "WHERE schemaname = current_schema() AND tablename = lower(?) "
                                         "ORDER BY indexname"),
                          {table});
    return raw.column(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL "
                       "ORDER BY name"),
        {table});
}

// The triggers on the register's tables with what they run, as the server reports them.
QStringList triggersOf(const QString& location) {
    // Only triggers defined by users, in the current schema, qualifier stripped as in indexesOf,
    // sorted by their text.
    return RawDb(location).column(
        QStringLiteral("SELECT regexp_replace(pg_get_triggerdef(t.oid), ' ON [^ ]+\\.', ' ON ') FROM pg_trigger t "
                       "JOIN pg_class c ON "
                       "c.oid = t.tgrelid WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace "
                       "ORDER BY 1"));
}

// Every row of a table as text, in stored order, the surrogate key first: for telling that an upgrade kept them.
QStringList rowsOf(const QString& location, const QString& table, const QStringList& columns) {
    // A failed query stops the whole run through qFatal, not just the test.
    RawDb raw(location);
    QSqlQuery query(raw.db());
    if (!query.exec(
            QStringLiteral("SELECT RowKey, %1 FROM %2 ORDER BY RowKey").arg(columns.join(QStringLiteral(", ")), table)))
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // "<=" because RowKey is result column 0 and the named columns follow: with 2 names,
        // indices 0, 1 and 2 are read.
        for (int i = 0; i <= columns.size(); ++i)
            values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace

class RegisterTest : public QObject {
    Q_OBJECT
private slots:
    void newRegister_hasSchemaIndexesAndVersion();
    void identityIndex_uniqueIgnoringAsciiCase();
    void interruptedCommit_rolledBackAndRegisterOpens();
    void openingOlderRegister_upgradesInPlace();
    void newRegister_planColumnsAfterLockAtCurrentVersion();
    void openingOlderRegister_upgradedKeepingEveryRow_data();
    void openingOlderRegister_upgradedKeepingEveryRow();
    void serverStoppedMidSession_toldThenNextActivationConnects();
    void serviceFile_lineNamesOnlyTheService();
    void checksOfManyRegisters_keepFewConnections();
    void storedDate_onlyTheStoredFormIsADate_data();
    void storedDate_onlyTheStoredFormIsADate();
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
    // The delete journal mode keeps a separate "-journal" file during a write, which
    // interruptedCommit relies on.
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                       "ORDER BY name")),
             QStringList({QStringLiteral("CalCertificatesRecord"), QStringLiteral("CalMastersMaster"),
                          QStringLiteral("CalMastersRecord"), QStringLiteral("CalPointsRecord"),
                          QStringLiteral("CalRecordsGauge"), QStringLiteral("CalRecordsSupersedes"),
                          QStringLiteral("CertificatePartsRecord"), QStringLiteral("GaugeID"),
                          QStringLiteral("GaugeRef1"), QStringLiteral("GaugeRef2"), QStringLiteral("GaugeRef3"),
                          QStringLiteral("GaugeRef4"), QStringLiteral("GaugeRef5"), QStringLiteral("GaugeRef6"),
                          QStringLiteral("HistoryClockNo"), QStringLiteral("HistoryGaugeRef"),
                          QStringLiteral("HistoryIdentity"), QStringLiteral("HistoryTime"), QStringLiteral("JigID"),
                          QStringLiteral("RegisterSettingsName")}));
    // Stored columns are RowKey and then the table's declared columns, in their declared order.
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
    // A duplicate that differs only in ASCII case is rejected.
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
    // 400 rows make the update below large enough to change many pages.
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
        // hex(randomblob(200)) gives 400 characters per row, swelling the change so pages spill
        // before any commit.
        QVERIFY(query.exec(QStringLiteral("UPDATE Gauges SET Loc1 = 'half written', Loc2 = hex(randomblob(200))")));
        // Mid-transaction the journal exists, so the copies below catch a write in progress.
        QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
        QVERIFY(QFile::copy(path, crashed));
        QVERIFY(QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        // The live register is rolled back; only the copies keep the interrupted state.
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
    }
    // Opening the copy with its journal present must roll the half-written change back.
    QCOMPARE(checkLocation(crashed).kind, Location::Register);
    QCOMPARE(RawDb(crashed).scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE Loc1 = 'half written'")).toInt(),
             0);
    // All 400 original rows survive the rollback.
    QCOMPARE(RawDb(crashed).scalar(QStringLiteral("SELECT count(*) FROM Gauges")).toInt(), 400);
}

void RegisterTest::openingOlderRegister_upgradesInPlace() {
    // A register of version 0: marked as ours, no tables yet. Opening it applies every step.
    TestHome home;
    // The resolved path has no file yet; RawDb creates it empty.
    const QString path = home.files().ResolveDatabasePath();
    {
        RawDb raw(path);
        // Only the application id is set, so the file is marked as a register while its
        // user_version stays 0.
        raw.exec(QStringLiteral("PRAGMA application_id = %1").arg(0x436F7276));
    }
    QCOMPARE(checkLocation(path).kind, Location::Register);
    Told told;
    RecordView view(gaugesTable());
    view.setProblemHandler(told.handler());
    view.setDatabaseName(path);
    // Opening applies every upgrade step; with no rows the view stands at eof.
    QVERIFY(view.Refresh());
    QVERIFY(view.eof());
    QCOMPARE(RawDb(path).scalar(QStringLiteral("PRAGMA user_version")).toInt(), registerVersion());
    QVERIFY(told.problems.isEmpty());
}

void RegisterTest::newRegister_planColumnsAfterLockAtCurrentVersion() {
    TestHome home;
    const QString location = newRegister(home);
    QCOMPARE(registerVersion(), 5);
    QCOMPARE(versionOf(location), 5);
    const QStringList columns = columnsOf(location, QStringLiteral("Gauges"));
    QCOMPARE(columns.size(), 1 + gaugesTable().columns.size());
    // Each slot's interval in months, then in uses, then the use count at its calibration, after Lock: numbers.
    const QString number = onServer() ? QStringLiteral("double precision") : QStringLiteral("REAL");
    QStringList plan;
    for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
        for (int n = 1; n <= 6; ++n)
            plan << QStringLiteral("%1%2 %3").arg(QLatin1String(stem)).arg(n).arg(number);
    }
    const qsizetype lock = columns.indexOf(onServer() ? QStringLiteral("lock text") : QStringLiteral("Lock TEXT"));
    // RowKey, then 31 columns before Lock: 1 + 5 × 6 + 1 = 32.
    QCOMPARE(lock, 1 + 5 * 6 + 1);
    // Compared in lower case, since the server reports names that way.
    QCOMPARE(columns.mid(lock + 1).join(u',').toLower(), plan.join(u',').toLower());
    // The window's table says the same, and the engine agrees: a plan value is stored and read back.
    RecordView view(gaugesTable());
    view.setDatabaseName(location);
    view.setThisLock(QStringLiteral("1"));
    RegisterFile(location).addRows({QStringLiteral("G-1")});
    QVERIFY(view.Refresh());
    view.setField(QStringLiteral("UseAtCal6"), 12.5);
    // A whole 24 is stored and read back as 24.0.
    view.setField(QStringLiteral("IntervalMonths1"), 24);
    QVERIFY(view.Update());
    QCOMPARE(RegisterFile(location).value(QStringLiteral("G-1"), QStringLiteral("UseAtCal6")).toDouble(), 12.5);
    QCOMPARE(RegisterFile(location).value(QStringLiteral("G-1"), QStringLiteral("IntervalMonths1")).toDouble(), 24.0);
}

void RegisterTest::openingOlderRegister_upgradedKeepingEveryRow_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("version 1: the plan columns and the history added") << 1;
    QTest::newRow("version 2: the history added") << 2;
    QTest::newRow("version 3: the server's stamp of the history added") << 3;
    QTest::newRow("version 4: the calibration records added") << 4;
}

void RegisterTest::openingOlderRegister_upgradedKeepingEveryRow() {
    QFETCH(int, version);
    TestHome home;
    const QString location = newLocation(home);
    {
        RawDb raw(location);
        // Builds the schema of the given older version directly, without any upgrade.
        for (const QString& statement : olderSchema(version))
            raw.exec(statement);
    }
    QCOMPARE(versionOf(location), version);
    const LocationCheck found = checkLocation(location);
    QVERIFY2(found.kind == Location::Register, qPrintable(found.message));
    // The gauge columns every older version already has.
    QStringList gaugeColumns{QStringLiteral("GaugeID"), QStringLiteral("Lock")};
    for (const char* stem : {"GaugeNo", "Loc", "CalDate", "Use", "ClockNo"}) {
        for (int n = 1; n <= 6; ++n)
            gaugeColumns << QLatin1String(stem) + QString::number(n);
    }
    const QStringList jigColumns{QStringLiteral("JigID"),       QStringLiteral("Location"),
                                 QStringLiteral("Description"), QStringLiteral("PartNumber"),
                                 QStringLiteral("Comments"),    QStringLiteral("Lock")};
    {
        RegisterFile gauges(location);
        gauges.addRow({{"GaugeID", "G-2"},
                       {"GaugeNo1", "R-9"},
                       {"Loc1", "Bay 1"},
                       {"CalDate1", "2024-02-29"},
                       {"Use1", 12.5},
                       {"ClockNo1", "*47"},
                       {"GaugeNo6", "R-6"},
                       {"CalDate6", "2023-12-31"},
                       {"Use6", 3},
                       {"Lock", "B"}});
        gauges.addRow({{"GaugeID", "g-1"}, {"Loc3", "Store"}});
        gauges.addRow({{"GaugeID", "G-3"}});
        // G-3 is inserted and then deleted, so its key was handed out but its row is gone.
        gauges.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'G-3'"));
        // A zero in Use2 tells a stored zero apart from null after the upgrade.
        gauges.addRow({{"GaugeID", "G-4"}, {"Use2", 0}});
        // A line break in Comments checks that multi-line text survives.
        RegisterFile(location, jigsTable()).addRow({{"JigID", "J-1"}, {"Comments", "line 1\nline 2"}, {"Lock", "A"}});
        // History exists in the older schema only from version 3 on, so only then can an entry be
        // written.
        if (version >= 3)
            gauges.exec(QStringLiteral("INSERT INTO History (Identity, At, Station, Login, TableName, Action, Field, "
                                       "NewValue) VALUES ('G-2', '2025-01-02T03:04:05.006Z', 'B', 'someone', "
                                       "'Gauges', 'Change', 'Loc1', 'Bay 1')"));
    }
    const QStringList historyColumns = historyTable().columnList().split(QStringLiteral(", "));
    const QStringList historyBefore =
        version >= 3 ? rowsOf(location, QStringLiteral("History"), historyColumns) : QStringList();
    const QStringList gaugesBefore = rowsOf(location, QStringLiteral("Gauges"), gaugeColumns);
    const QStringList jigsBefore = rowsOf(location, QStringLiteral("Jigs"), jigColumns);
    // Three rows remain after the delete: G-2, g-1 and G-4.
    QCOMPARE(gaugesBefore.size(), 3);

    Told told;
    RecordView view(gaugesTable());
    view.setProblemHandler(told.handler());
    view.setThisLock(QStringLiteral("B")); // the workstation that holds G-2
    view.setDatabaseName(location);
    // The first open upgrades the register and must report nothing.
    QVERIFY(view.Refresh());
    QVERIFY(told.problems.isEmpty());
    QCOMPARE(versionOf(location), registerVersion());
    // The columns of a new register, in its order; every row and value as it was, the plan columns null.
    TestHome fresh;
    const QString freshLocation = newRegister(fresh);
    QCOMPARE(columnsOf(location, QStringLiteral("Gauges")), columnsOf(freshLocation, QStringLiteral("Gauges")));
    // The history as a new register has it, indexes and all, and empty: an upgrade is no change of data.
    QCOMPARE(columnsOf(location, QStringLiteral("History")), columnsOf(freshLocation, QStringLiteral("History")));
    QCOMPARE(indexesOf(location, QStringLiteral("History")), indexesOf(freshLocation, QStringLiteral("History")));
    QCOMPARE(indexesOf(location, QStringLiteral("History")).size(), onServer() ? 5 : 4); // a server lists the key's too
    QCOMPARE(rowsOf(location, QStringLiteral("History"), historyColumns), historyBefore);
    // The calibration records' tables and the gauge-reference indexes as a new register has them, the tables empty.
    QCOMPARE(indexesOf(location, QStringLiteral("Gauges")), indexesOf(freshLocation, QStringLiteral("Gauges")));
    for (const TableInfo* table : calibrationTables()) {
        QCOMPARE(columnsOf(location, table->table), columnsOf(freshLocation, table->table));
        QCOMPARE(columnsOf(location, table->table).size(), 1 + table->columns.size());
        QCOMPARE(indexesOf(location, table->table), indexesOf(freshLocation, table->table));
        // The new calibration tables start empty.
        QCOMPARE(RawDb(location).scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table->table)).toInt(), 0);
    }
    if (onServer()) {
        // A new server register has exactly one trigger, and the upgraded one must have the same.
        QCOMPARE(triggersOf(freshLocation).size(), 1);
        QCOMPARE(triggersOf(location), triggersOf(freshLocation));
    }
    QCOMPARE(rowsOf(location, QStringLiteral("Gauges"), gaugeColumns), gaugesBefore);
    QCOMPARE(rowsOf(location, QStringLiteral("Jigs"), jigColumns), jigsBefore);
    QStringList plan;
    for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
        for (int n = 1; n <= 6; ++n)
            plan << QLatin1String(stem) + QString::number(n);
    }
    // coalesce over all eighteen plan columns is null only when every one is null, so a count of 0
    // means no row got a value.
    QCOMPARE(RawDb(location)
                 .scalar(QStringLiteral("SELECT count(*) FROM Gauges WHERE coalesce(%1) IS NOT NULL")
                             .arg(plan.join(QStringLiteral(", "))))
                 .toInt(),
             0);
    if (onServer())
        QCOMPARE(RawDb(location).scalar(QStringLiteral("SELECT count(*) FROM CorvaneSchema")).toInt(), 1);

    // Opened again, nothing is applied twice; the view stands on the first row and stores into a plan column.
    QVERIFY(view.Refresh());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-2"));
    QVERIFY(view.value(QStringLiteral("UseAtCal1")).isNull());
    view.setField(QStringLiteral("UseAtCal1"), 12.5);
    QVERIFY(view.Update());
    QCOMPARE(RegisterFile(location).value(QStringLiteral("G-2"), QStringLiteral("UseAtCal1")).toDouble(), 12.5);
    // Its entry is stamped as a new register's are: on a server with the server's login.
    QCOMPARE(RawDb(location).scalar(QStringLiteral("SELECT Login FROM History ORDER BY RowKey DESC LIMIT 1")),
             onServer() ? RawDb(location).scalar(QStringLiteral("SELECT session_user")) : history::loginName());
    // A new set takes a key after every one handed out before, the deleted one's included.
    QVERIFY(view.AddNew());
    view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-5"));
    QVERIFY(view.Update());
    const QStringList keys = RawDb(location).column(QStringLiteral("SELECT RowKey FROM Gauges ORDER BY RowKey"));
    QCOMPARE(keys.size(), 4);
    // Four rows now: the three kept ones and G-5, whose key must be greater than 4.
    QVERIFY(keys.last().toLongLong() > 4);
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

    // A fast stop drops the view's connection in the middle of the session.
    if (auto failed = serverControl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}))
        QFAIL(qPrintable(*failed));
    // The move fails and exactly one problem is reported.
    QVERIFY(!view.MoveNext());
    QCOMPARE(told.problems.size(), 1);
    const QString toldText = told.problems.last().text;
    // restart: the server comes back with the options it was started with (its port and socket folder).
    if (auto failed = serverControl({QStringLiteral("restart")}))
        QFAIL(qPrintable(*failed));
    // Checked only after the restart, so a failure here cannot leave the server stopped for later
    // tests.
    QVERIFY2(toldText.contains(line) && toldText.contains(QStringLiteral("failed or was lost")), qPrintable(toldText));

    // The kept connections died with the server: the next activation connects again.
    QCOMPARE(checkLocation(line).kind, Location::Register);
    // The next Refresh connects again and stands on the first row.
    QVERIFY(view.Refresh());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-1"));
    QVERIFY(view.MoveNext());
    QCOMPARE(view.value(QStringLiteral("GaugeID")).toString(), QStringLiteral("G-2"));
    // No further problem after reconnecting.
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
    // The schema is everything after the first '=' of the options item: "-c search_path=abc" gives
    // "abc".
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
    // The old value is saved so it can be put back or unset afterwards.
    const QByteArray before = qgetenv("PGSERVICEFILE");
    qputenv("PGSERVICEFILE", QFile::encodeName(serviceFile));
    // The line names the service only; host, port, database, user and schema all come from the
    // service file.
    const QString serviceLine = QStringLiteral("postgresql:///?service=corvane");
    const LocationCheck found = checkLocation(serviceLine);
    RecordView view(gaugesTable());
    view.setDatabaseName(serviceLine);
    const bool opened = view.Refresh();
    const QString shown = view.value(QStringLiteral("GaugeID")).toString();
    view.close();
    // The environment is restored before any check, since a failed check returns at once and would
    // leave PGSERVICEFILE set.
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
    // Eight separate registers, each checked once.
    for (int i = 0; i < 8; ++i) {
        homes << std::make_shared<TestHome>();
        QCOMPARE(checkLocation(newRegister(*homes.last())).kind, Location::Register);
    }
    TestHome home;
    // Counts the other sessions named 'Corvane Control', leaving out the one running this query.
    const int held = RawDb(newLocation(home))
                         .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                                "'Corvane Control' AND pid <> pg_backend_pid()"))
                         .toInt();
    // Between 1 and 4 despite eight checks: the checks do not keep one connection per register.
    QVERIFY2(held >= 1 && held <= 4, qPrintable(QString::number(held)));
}

void RegisterTest::storedDate_onlyTheStoredFormIsADate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: no date
    QTest::newRow("the stored form") << "2026-01-05" << QDate(2026, 1, 5);
    QTest::newRow("a leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::newRow("no such day") << "2026-02-31" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("year 0") << "0000-01-01" << QDate();
    QTest::newRow("other separators") << "2026/01/05" << QDate();
    QTest::newRow("a time after it") << "2026-01-05T00:00" << QDate();
    QTest::newRow("one-digit month") << "2026-1-05" << QDate();
    QTest::newRow("blank around") << " 2026-01-05" << QDate();
    // The first digit is one of another script, which must not read as a date.
    QTest::newRow("digits of another script") << QString::fromUtf8("\u0662026-01-05") << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void RegisterTest::storedDate_onlyTheStoredFormIsADate() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The text form and its UTF-8 bytes must give the same result.
    QCOMPARE(storeddate::read(text), date);
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(storeddate::read(QByteArrayView(bytes)), date);
    // A valid date writes back to exactly the text it was read from.
    if (date.isValid())
        QCOMPARE(storeddate::text(date), text);
}

QTEST_GUILESS_MAIN(RegisterTest)
#include "tst_register.moc"
