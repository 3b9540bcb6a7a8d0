// SPDX-License-Identifier: MIT
// The history of stored changes: every kind of change a record view or the calibration plan stores leaves exactly
// its entries, in the same transaction; a change that is refused or fails leaves none.

#include "common/RegisterFile.h"
#include "common/TestClock.h"
#include "common/TestHome.h"
#include "records/DueList.h"
#include "records/HistoryQuery.h"
#include "records/RecordView.h"
#include "store/History.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kNone = QStringLiteral("~");

// A view of one workstation on the Gauges table of a register, its problems collected.
struct Station {
    Station(const QString& location, const QString& reference, const TableInfo& table = gaugesTable())
        : view(table) {
        view.setProblemHandler([this](const Problem& problem) { told << problem; });
        view.setThisLock(reference);
        view.setDatabaseName(location);
    }
    bool seek(const QString& id) {
        view.setIndex(view.tableInfo().indexName);
        return view.Seek(id);
    }

    RecordView view;
    QList<Problem> told;
};

// "Action|TableName|Identity|Field|OldValue|NewValue|ClockNo|Slot|GaugeRef", as historyEntries() shows entries.
QString entry(const char* action, const char* identity, const char* field, const QString& before,
              const QString& after, const QString& use = QStringLiteral("~|~|~"), const char* table = "Gauges") {
    return QStringList{QLatin1String(action), QLatin1String(table), QLatin1String(identity), QLatin1String(field),
                       before,  after, use}
        .join(u'|');
}

// Makes every later write into History fail on the register's engine: a change that comes with entries must then
// fail whole.
void refuseHistory(const QString& location) {
    RawDb raw(location);
    if (onServer()) {
        raw.exec(QStringLiteral("ALTER TABLE History ADD CONSTRAINT refused CHECK (Identity = 'none') NOT VALID"));
    } else {
        raw.exec(QStringLiteral(
            "CREATE TRIGGER refused BEFORE INSERT ON History BEGIN SELECT RAISE(ABORT, 'history refused'); END"));
    }
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void save_changedFieldsKeptWithOldAndNewValuesAndWhoAndWhen();
    void addAndDelete_wholeRowsKept();
    void fillNulls_onlyTheNullsFilledKept();
    void uses_eachKeptWithClockNumberSlotAndReference();
    void interval_keptAsAChangeOfItsColumn();
    void refusedOrFailedChange_leavesNoEntry_data();
    void refusedOrFailedChange_leavesNoEntry();
    void twoWorkstations_bothKept();
    void saveLater_eachEntryAtItsMomentInTheOrderDone();
    void slowWorkstation_itsUsesStillSinceTheCalibration();
    void insertOnlyRole_savesAndCannotRewriteHistory();
};

void HistoryTest::save_changedFieldsKeptWithOldAndNewValuesAndWhoAndWhen() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRow(
        {{"GaugeID", "G-1"}, {"Loc1", "Bay 1"}, {"Use1", 3}, {"ClockNo1", "*12"}, {"IntervalUses2", 250}});
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    const QString before = history::keptTime(QDateTime::currentDateTimeUtc());
    ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
    ws.view.setField(QStringLiteral("CalDate1"), QDate(2026, 12, 1));
    ws.view.setField(QStringLiteral("Use1"), 4.5);
    ws.view.setField(QStringLiteral("ClockNo1"), QStringLiteral("*12")); // as stored: no change
    ws.view.setField(QStringLiteral("IntervalUses2"), QVariant());
    QVERIFY(ws.view.Update());
    const QString after = history::keptTime(QDateTime::currentDateTimeUtc());
    QVERIFY(ws.told.isEmpty());

    QCOMPARE(historyEntries(location),
             (QStringList{entry("Change", "G-1", "Loc1", QStringLiteral("Bay 1"), QStringLiteral("Bay 2")),
                          entry("Change", "G-1", "CalDate1", kNone, QStringLiteral("2026-12-01")),
                          entry("Change", "G-1", "Use1", QStringLiteral("3"), QStringLiteral("4.5")),
                          entry("Change", "G-1", "IntervalUses2", QStringLiteral("250"), kNone)}));
    // One workstation and one user for the whole save, each entry at the moment its change was made, in UTC
    // (a server's clock is this machine's in the tests: a millisecond either way is rounding).
    RawDb raw(location);
    QCOMPARE(raw.column(QStringLiteral("SELECT DISTINCT Station || '|' || Login FROM History")).size(), 1);
    for (const QString& at : raw.column(QStringLiteral("SELECT At FROM History"))) {
        const QDateTime moment = QDateTime::fromString(at, Qt::ISODateWithMs);
        QVERIFY2(moment.addMSecs(1) >= QDateTime::fromString(before, Qt::ISODateWithMs) &&
                     moment.addMSecs(-1) <= QDateTime::fromString(after, Qt::ISODateWithMs) && at.endsWith(u'Z'),
                 qPrintable(at));
    }
    QCOMPARE(raw.scalar(QStringLiteral("SELECT max(Station) FROM History")).toString(), QStringLiteral("WS1"));
    // On a server, the login the server knows the connection by; on a file, the account the program runs as.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT max(Login) FROM History")).toString(),
             onServer() ? raw.scalar(QStringLiteral("SELECT session_user")).toString() : history::loginName());
    QVERIFY(!history::loginName().isEmpty());

    // A save with nothing changed leaves nothing more.
    QVERIFY(ws.seek(QStringLiteral("G-1")));
    ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location).size(), 4);
}

void HistoryTest::addAndDelete_wholeRowsKept() {
    TestHome home;
    const QString location = newRegister(home);
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    QVERIFY(ws.view.AddNew());
    ws.view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-9"));
    ws.view.setField(QStringLiteral("Loc2"), QStringLiteral("Store"));
    ws.view.setField(QStringLiteral("Use2"), 0.0);
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location),
             (QStringList{entry("Add", "G-9", "GaugeID", kNone, QStringLiteral("G-9")),
                          entry("Add", "G-9", "Loc2", kNone, QStringLiteral("Store")),
                          entry("Add", "G-9", "Use2", kNone, QStringLiteral("0"))}));

    // The row as it is when it goes, with what another workstation stored meanwhile; its stamp is no data.
    RegisterFile file(location);
    file.exec(QStringLiteral("UPDATE Gauges SET Loc3 = 'Cabinet', Lock = 'WS1' WHERE GaugeID = 'G-9'"));
    QVERIFY(ws.view.Delete());
    QCOMPARE(historyEntries(location, QStringLiteral("Action = 'Delete'")),
             (QStringList{entry("Delete", "G-9", "GaugeID", QStringLiteral("G-9"), kNone),
                          entry("Delete", "G-9", "Loc2", QStringLiteral("Store"), kNone),
                          entry("Delete", "G-9", "Loc3", QStringLiteral("Cabinet"), kNone),
                          entry("Delete", "G-9", "Use2", QStringLiteral("0"), kNone)}));
    QCOMPARE(file.count(), 0);
    // An identity another workstation has added meanwhile: nothing added here, nothing kept.
    QVERIFY(ws.view.AddNew());
    file.addRows({QStringLiteral("G-10")});
    ws.view.setField(QStringLiteral("GaugeID"), QStringLiteral("g-10"));
    ws.view.Update();
    QCOMPARE(historyEntries(location).size(), 7);
}

void HistoryTest::fillNulls_onlyTheNullsFilledKept() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile file(location);
    file.addRow({{"GaugeID", "G-1"}, {"Use2", 5}});
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    // Another workstation counts a use in slot 3 after this one read the set: its count stays, and is not kept here.
    file.exec(QStringLiteral("UPDATE Gauges SET Use3 = 1"));
    QVERIFY(ws.view.fillNulls({QStringLiteral("Use1"), QStringLiteral("Use2"), QStringLiteral("Use3")}, 0.0));
    QCOMPARE(historyEntries(location), QStringList{entry("Change", "G-1", "Use1", kNone, QStringLiteral("0"))});
    QCOMPARE(file.value(QStringLiteral("G-1"), QStringLiteral("Use3")).toDouble(), 1.0);
}

void HistoryTest::uses_eachKeptWithClockNumberSlotAndReference() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRow(
        {{"GaugeID", "G-1"}, {"GaugeNo2", "R-7"}, {"Use2", 5}, {"ClockNo2", "*12"}, {"GaugeNo4", "R-4"}});
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    // Two uses of slot 2 before the save, the clock number marked as counted each time; one of slot 4, whose count
    // was empty.
    ws.view.countUse(1, QStringLiteral("47"));
    ws.view.setField(QStringLiteral("Use2"), 6.0);
    ws.view.setField(QStringLiteral("ClockNo2"), QStringLiteral("*47"));
    ws.view.countUse(1, QStringLiteral("48"));
    ws.view.setField(QStringLiteral("Use2"), 7.0);
    ws.view.setField(QStringLiteral("ClockNo2"), QStringLiteral("*48"));
    ws.view.countUse(3, QStringLiteral("47"));
    ws.view.setField(QStringLiteral("Use4"), 1.0);
    ws.view.setField(QStringLiteral("ClockNo4"), QStringLiteral("*47"));
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location),
             (QStringList{entry("Use", "G-1", "Use2", QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("47|2|R-7")),
                          entry("Use", "G-1", "Use2", QStringLiteral("6"), QStringLiteral("7"),
                                QStringLiteral("48|2|R-7")),
                          entry("Use", "G-1", "Use4", kNone, QStringLiteral("1"), QStringLiteral("47|4|R-4"))}));

    // A count typed over a counted use is a change from where the use left it; a new reference is the use's.
    QVERIFY(ws.seek(QStringLiteral("G-1")));
    ws.view.countUse(1, QStringLiteral("50"));
    ws.view.setField(QStringLiteral("GaugeNo2"), QStringLiteral("R-8"));
    ws.view.setField(QStringLiteral("Use2"), 20.0);
    ws.view.setField(QStringLiteral("ClockNo2"), QStringLiteral("*50"));
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location).mid(3),
             (QStringList{entry("Use", "G-1", "Use2", QStringLiteral("7"), QStringLiteral("8"),
                                QStringLiteral("50|2|R-8")),
                          entry("Change", "G-1", "GaugeNo2", QStringLiteral("R-7"), QStringLiteral("R-8")),
                          entry("Change", "G-1", "Use2", QStringLiteral("8"), QStringLiteral("20"))}));

    // A use whose save is refused is not kept, and does not ride along with a later save.
    QVERIFY(ws.seek(QStringLiteral("G-1")));
    RegisterFile(location).setLock(QStringLiteral("G-1"), QStringLiteral("WS2"));
    ws.view.countUse(0, QStringLiteral("60"));
    ws.view.setField(QStringLiteral("Use1"), 1.0);
    QVERIFY(!ws.view.Update());
    RegisterFile(location).setLock(QStringLiteral("G-1"), QString());
    QVERIFY(ws.seek(QStringLiteral("G-1")));
    ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 1"));
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location).mid(6),
             QStringList{entry("Change", "G-1", "Loc1", kNone, QStringLiteral("Bay 1"))});
}

void HistoryTest::interval_keptAsAChangeOfItsColumn() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile file(location);
    file.addRow({{"GaugeID", "G-1"}, {"IntervalUses3", 100}});
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    const qint64 key = *ws.view.currentKey();
    QVERIFY(storeInterval(ws.view.registerConnection(), key, QStringLiteral("G-1"), 0, Interval::Months, 12.0).ok());
    QVERIFY(
        storeInterval(ws.view.registerConnection(), key, QStringLiteral("G-1"), 2, Interval::Uses, std::nullopt).ok());
    // The same value again is no change.
    QVERIFY(storeInterval(ws.view.registerConnection(), key, QStringLiteral("G-1"), 0, Interval::Months, 12.0).ok());
    QCOMPARE(historyEntries(location),
             (QStringList{entry("Change", "G-1", "IntervalMonths1", kNone, QStringLiteral("12")),
                          entry("Change", "G-1", "IntervalUses3", QStringLiteral("100"), kNone)}));
    // Held by another workstation, or gone: refused, nothing kept.
    file.setLock(QStringLiteral("G-1"), QStringLiteral("WS2"));
    QVERIFY(!storeInterval(ws.view.registerConnection(), key, QStringLiteral("G-1"), 1, Interval::Months, 6.0).ok());
    file.exec(QStringLiteral("DELETE FROM Gauges"));
    QVERIFY(!storeInterval(ws.view.registerConnection(), key, QStringLiteral("G-1"), 1, Interval::Months, 6.0).ok());
    QCOMPARE(historyEntries(location).size(), 2);
}

void HistoryTest::refusedOrFailedChange_leavesNoEntry_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why");
    for (const char* change : {"save", "add", "delete", "fill", "interval"}) {
        for (const char* why : {"held", "history refused"}) {
            if (qstrcmp(change, "add") != 0 || qstrcmp(why, "held") != 0)
                QTest::addRow("%s, %s", change, why) << QString::fromLatin1(change) << QString::fromLatin1(why);
        }
    }
    QTest::addRow("save, changed elsewhere") << QStringLiteral("save") << QStringLiteral("changed elsewhere");
}

void HistoryTest::refusedOrFailedChange_leavesNoEntry() {
    QFETCH(QString, change);
    QFETCH(QString, why);
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile file(location);
    file.addRow({{"GaugeID", "G-1"}, {"Loc1", "Bay 1"}});
    const auto stored = [&] {
        return RawDb(location).column(QStringLiteral("SELECT coalesce(GaugeID, '') || '|' || coalesce(Loc1, '') || "
                                                     "'|' || coalesce(CAST(Use1 AS text), '') || '|' || "
                                                     "coalesce(CAST(IntervalMonths1 AS text), '') FROM Gauges"));
    };
    Station ws(location, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    const QStringList before = stored();
    if (why == QLatin1String("held"))
        file.setLock(QStringLiteral("G-1"), QStringLiteral("WS2"));
    else if (why == QLatin1String("changed elsewhere"))
        file.exec(QStringLiteral("UPDATE Gauges SET Loc1 = 'Bay 9'"));
    else
        refuseHistory(location);
    const QStringList expected = why == QLatin1String("changed elsewhere") ? stored() : before;

    if (change == QLatin1String("save")) {
        ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 2"));
        QVERIFY(!ws.view.Update());
    } else if (change == QLatin1String("add")) {
        QVERIFY(ws.view.AddNew());
        ws.view.setField(QStringLiteral("GaugeID"), QStringLiteral("G-2"));
        QVERIFY(!ws.view.Update());
    } else if (change == QLatin1String("delete")) {
        QVERIFY(!ws.view.Delete());
    } else if (change == QLatin1String("fill")) {
        QVERIFY(!ws.view.fillNulls({QStringLiteral("Use1")}, 0.0));
    } else {
        QVERIFY(!storeInterval(ws.view.registerConnection(), *ws.view.currentKey(), QStringLiteral("G-1"), 0,
                               Interval::Months, 12.0)
                     .ok());
    }
    QCOMPARE(stored(), expected);
    QCOMPARE(RawDb(location).scalar(QStringLiteral("SELECT count(*) FROM History")).toInt(), 0);
    // A failure is told (a fill of nulls that cannot be stored is left to the next activation, untold).
    if (change != QLatin1String("fill") && change != QLatin1String("interval"))
        QVERIFY(!ws.told.isEmpty());
}

void HistoryTest::twoWorkstations_bothKept() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRows({QStringLiteral("G-1"), QStringLiteral("G-2")});
    Station one(location, QStringLiteral("WS1"));
    Station two(location, QStringLiteral("WS2"));
    QVERIFY(one.view.Refresh());
    QVERIFY(two.view.Refresh());
    QVERIFY(one.seek(QStringLiteral("G-1")));
    QVERIFY(two.seek(QStringLiteral("G-1")));
    one.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 1"));
    two.view.setField(QStringLiteral("Loc2"), QStringLiteral("Bay 2"));
    QVERIFY(one.view.Update());
    QVERIFY(two.view.Update());
    QVERIFY(two.seek(QStringLiteral("G-2")));
    two.view.setField(QStringLiteral("Loc1"), QStringLiteral("Store"));
    QVERIFY(two.view.Update());
    QCOMPARE(RawDb(location).column(QStringLiteral("SELECT Station || '|' || Identity || '|' || Field || '|' || "
                                                   "NewValue FROM History ORDER BY RowKey")),
             (QStringList{QStringLiteral("WS1|G-1|Loc1|Bay 1"), QStringLiteral("WS2|G-1|Loc2|Bay 2"),
                          QStringLiteral("WS2|G-2|Loc1|Store")}));
}

void HistoryTest::saveLater_eachEntryAtItsMomentInTheOrderDone() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRow({{"GaugeID", "G-1"}, {"GaugeNo1", "R-1"}, {"Use1", 5}, {"ClockNo1", "47"}});
    Station ws(location, QStringLiteral("WS1"));
    TestClock clock;
    ws.view.setClock(clock);
    QVERIFY(ws.view.Refresh());
    const QDateTime clicked = clock.now();
    // A use, a calibration stamped 5 s later, another use 5 s after that; the save 25 s after the last use.
    ws.view.countUse(0, QStringLiteral("47"));
    ws.view.setField(QStringLiteral("Use1"), 6.0);
    ws.view.setField(QStringLiteral("ClockNo1"), QStringLiteral("*47"));
    clock.advance(5000);
    // Stamped with the day it is stamped on: a day before it would let that day's earlier uses count.
    const QDate stampDay = clock.now().toLocalTime().date();
    ws.view.setField(QStringLiteral("CalDate1"), stampDay);
    clock.advance(5000);
    ws.view.countUse(0, QStringLiteral("48"));
    ws.view.setField(QStringLiteral("Use1"), 7.0);
    ws.view.setField(QStringLiteral("ClockNo1"), QStringLiteral("*48"));
    clock.advance(25000);
    ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 1"));
    QVERIFY(ws.view.Update());
    QCOMPARE(historyEntries(location),
             (QStringList{entry("Use", "G-1", "Use1", QStringLiteral("5"), QStringLiteral("6"),
                                QStringLiteral("47|1|R-1")),
                          entry("Change", "G-1", "CalDate1", kNone, stampDay.toString(Qt::ISODate)),
                          entry("Use", "G-1", "Use1", QStringLiteral("6"), QStringLiteral("7"),
                                QStringLiteral("48|1|R-1")),
                          entry("Change", "G-1", "Loc1", kNone, QStringLiteral("Bay 1"))}));
    // Each at its own moment, whatever the save's; on a file by the workstation's clock, on a server by the
    // server's, less the same ages.
    QList<QDateTime> at;
    for (const QString& text : RawDb(location).column(QStringLiteral("SELECT At FROM History ORDER BY RowKey")))
        at << QDateTime::fromString(text, Qt::ISODateWithMs);
    QCOMPARE(at.size(), 4);
    QCOMPARE(at.at(0).msecsTo(at.at(1)), 5000);
    QCOMPARE(at.at(0).msecsTo(at.at(2)), 10000);
    QCOMPARE(at.at(0).msecsTo(at.at(3)), 35000);
    if (!onServer())
        QCOMPARE(at.at(0), clicked);

    // The list, newest first, and "since last calibration": the use counted before the stamp is before it.
    RecordView reader(historyTable());
    reader.setDatabaseName(location);
    QVERIFY(reader.Refresh());
    HistoryFilter filter;
    filter.gaugeRef = QStringLiteral("R-1");
    filter.sinceLastCalibration = true;
    Result<HistoryQuery> since = HistoryQuery::prepare(reader.registerConnection(), filter);
    QVERIFY(since.ok());
    const Result<HistoryPage> uses = since->page(reader.registerConnection(), 10);
    QVERIFY(uses.ok());
    QCOMPARE(uses->entries.size(), 1);
    QCOMPARE(uses->entries.first().clockNo, QStringLiteral("48"));
}

void HistoryTest::slowWorkstation_itsUsesStillSinceTheCalibration() {
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRow({{"GaugeID", "G-1"}, {"GaugeNo1", "R-1"}, {"Use1", 5}});
    Station right(location, QStringLiteral("WS1"));
    Station slow(location, QStringLiteral("WS2"));
    TestClock threeHoursSlow(-3 * 3600 * 1000);
    slow.view.setClock(threeHoursSlow);
    QVERIFY(right.view.Refresh());
    QVERIFY(slow.view.Refresh());
    const auto use = [](Station& ws, const QString& clockNo) {
        QVERIFY(ws.seek(QStringLiteral("G-1")));
        ws.view.countUse(0, clockNo);
        ws.view.setField(QStringLiteral("Use1"), ws.view.value(QStringLiteral("Use1")).toDouble() + 1);
        QVERIFY(ws.view.Update());
    };
    use(right, QStringLiteral("before"));
    QVERIFY(right.seek(QStringLiteral("G-1")));
    right.view.setField(QStringLiteral("CalDate1"), QDate::currentDate());
    QVERIFY(right.view.Update());
    use(slow, QStringLiteral("slow"));
    use(right, QStringLiteral("after"));

    RecordView reader(historyTable());
    reader.setDatabaseName(location);
    QVERIFY(reader.Refresh());
    HistoryFilter filter;
    filter.gaugeRef = QStringLiteral("R-1");
    filter.sinceLastCalibration = true;
    Result<HistoryQuery> since = HistoryQuery::prepare(reader.registerConnection(), filter);
    QVERIFY(since.ok());
    QStringList clocks;
    QVERIFY(since
                ->forEach(reader.registerConnection(),
                          [&clocks](const HistoryEntry& e) {
                              clocks << e.clockNo;
                              return true;
                          })
                .ok());
    clocks.sort();
    QCOMPARE(clocks, (QStringList{"after", "slow"}));
}

void HistoryTest::insertOnlyRole_savesAndCannotRewriteHistory() {
    if (!onServer())
        QSKIP("the server's roles: runs as tst_history_postgres");
    TestHome home;
    const QString location = newRegister(home);
    RegisterFile(location).addRows({QStringLiteral("G-1")});
    const QString schema =
        QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("options"), QUrl::FullyDecoded).section(u'=', 1);
    const QString role = QStringLiteral("corvane_app_") + schema.section(u'_', 1).replace(u'_', u'x');
    // The grants the README gives for an insert-only history, for the program's role.
    RawDb admin(qEnvironmentVariable("CORVANE_TEST_POSTGRES_ADMIN"));
    admin.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    admin.exec(QStringLiteral("GRANT %1 TO corvane_test").arg(role)); // so that the test's login may act as it
    RawDb owner(location);
    for (const QString& grant :
         {QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2"),
          QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.Gauges, %1.Jigs TO %2"),
          QStringLiteral("GRANT SELECT ON %1.CorvaneSchema TO %2"),
          QStringLiteral("GRANT SELECT, INSERT ON %1.History TO %2")})
        owner.exec(grant.arg(schema, role));
    // The program connects as that role.
    const QString asRole = location + QStringLiteral("%20-c%20role%3D") + role;
    Station ws(asRole, QStringLiteral("WS1"));
    QVERIFY(ws.view.Refresh());
    ws.view.setField(QStringLiteral("Loc1"), QStringLiteral("Bay 1"));
    const bool saved = ws.view.Update();
    ws.view.close();
    QVERIFY2(saved && ws.told.isEmpty(), ws.told.isEmpty() ? "" : qPrintable(ws.told.first().text));
    QCOMPARE(historyEntries(location), QStringList{entry("Change", "G-1", "Loc1", kNone, QStringLiteral("Bay 1"))});
    // Anything that would rewrite the history is refused to the role.
    for (const QString& rewrite : {QStringLiteral("UPDATE History SET NewValue = 'Bay 9'"),
                                   QStringLiteral("DELETE FROM History"), QStringLiteral("TRUNCATE History")}) {
        RawDb attempt(asRole);
        QSqlQuery query(attempt.db());
        QVERIFY2(!query.exec(rewrite), qPrintable(rewrite));
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
    }
    QCOMPARE(historyEntries(location).size(), 1);
    // The server stamps the time and login of what the role adds, whatever the role writes or asks for: no other
    // login, no time after the server's own (a save's ages only ever date an entry earlier).
    const QString login = owner.scalar(QStringLiteral("SELECT session_user")).toString();
    QCOMPARE(owner.scalar(QStringLiteral("SELECT Login FROM History")).toString(), login);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    {
        RawDb attempt(asRole); // its session asks to keep entries as given, as a copy's does
        attempt.exec(QStringLiteral("SELECT set_config('corvane.history_saved_at', '2000-01-01T00:00:00.000Z', "
                                    "false)"));
        attempt.exec(QStringLiteral("INSERT INTO History (Identity, At, Station, Login, TableName, Action) VALUES "
                                    "('G-1', '2099-01-01T00:00:00.000Z', 'WS9', 'someone else', 'Gauges', 'Change')"));
    }
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(owner.scalar(QStringLiteral("SELECT Login FROM History WHERE Station = 'WS9'")).toString(), login);
    const QDateTime stamped = QDateTime::fromString(
        owner.scalar(QStringLiteral("SELECT At FROM History WHERE Station = 'WS9'")).toString(), Qt::ISODateWithMs);
    QVERIFY2(stamped >= before && stamped <= after, qPrintable(stamped.toString(Qt::ISODateWithMs)));
    owner.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role));
    owner.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(schema, role));
    admin.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
