// SPDX-License-Identifier: MIT
// Reading the history: pages newest first by position (also where a page ends inside a group of entries stored at
// one moment), the edges of the filters, the last calibration of a gauge reference, the values typed by their
// columns, and the index each page's statement is answered by.

#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "store/History.h"
#include "records/HistoryQuery.h"
#include "records/RecordView.h"

#include <QSqlQuery>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// One History row as another program (or an older version of this one) would have stored it.
struct Kept {
    // Members are in the order that positional aggregate initialisation fills. Several tests below
    // pass them without designators, so moving a member would shift their values into other
    // columns.
    QString identity;
    QString at;
    QString action = QStringLiteral("Change");
    QString field = QStringLiteral("Loc1");
    // A null value is stored through keep as a typed null string, so the OldValue and NewValue
    // columns get no value rather than an empty text.
    QVariant oldValue = {};
    QVariant newValue = {};
    QString clockNo = {};
    // Zero means no slot: keep passes it as a typed null int, and an entry read back with no slot
    // reports 0.
    int slot = 0;
    QString gaugeRef = {};
    QString table = QStringLiteral("Gauges");
};

// Builds an ISO 8601 UTC stamp with milliseconds in 2025. For example, utc(3, 1, 9, 30) gives
// "2025-03-01T09:30:00.000Z". The zero padding keeps every field at a fixed width, so the strings
// sort as text in the same order as their times.
QString utc(int month, int day, int hour, int minute = 0) {
    return QStringLiteral("2025-%1-%2T%3:%4:00.000Z")
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// A new register of the run's kind with a view on its history, and its History and Gauges tables as another program
// writes them.
struct Register {
    // Members initialise in declaration order, so home exists before newRegister uses it, and path
    // is set before both files and the view open it.
    Register() : path(newRegister(home)), history(path, historyTable()), gauges(path), view(historyTable()) {
        // Any problem the view reports fails the running test. QFAIL returns only from the lambda,
        // so the failure is recorded while the caller goes on.
        view.setProblemHandler([](const Problem& problem) { QFAIL(qPrintable(problem.text)); });
        view.setDatabaseName(path);
        // A constructor cannot use QVERIFY, so a register that will not open stops the whole run.
        if (!view.Refresh())
            qFatal("cannot open %s", qPrintable(path));
    }
    void keep(const Kept& e) {
        // A null string becomes a null QVariant typed as a string, which keeps it apart from an
        // empty string. Any other string passes through as it is.
        const auto text = [](const QString& t) { return t.isNull() ? QVariant(QMetaType(QMetaType::QString)) : t; };
        // Station and Login are the same for every entry, since no test filters on them.
        history.addRow({{QStringLiteral("Identity"), text(e.identity)},
                        {QStringLiteral("At"), e.at},
                        {QStringLiteral("Station"), QStringLiteral("A")},
                        {QStringLiteral("Login"), QStringLiteral("tester")},
                        {QStringLiteral("TableName"), e.table},
                        {QStringLiteral("Action"), e.action},
                        {QStringLiteral("Field"), text(e.field)},
                        {QStringLiteral("OldValue"), e.oldValue.isNull() ? text({}) : e.oldValue},
                        {QStringLiteral("NewValue"), e.newValue.isNull() ? text({}) : e.newValue},
                        {QStringLiteral("ClockNo"), text(e.clockNo)},
                        {QStringLiteral("Slot"), e.slot > 0 ? QVariant(e.slot) : QVariant(QMetaType(QMetaType::Int))},
                        {QStringLiteral("GaugeRef"), text(e.gaugeRef)}});
    }
    // Reads the largest RowKey. On an empty table the result is null, and toLongLong turns it into
    // 0.
    qint64 lastKey() { return history.scalar(QStringLiteral("SELECT max(RowKey) FROM History")).toLongLong(); }
    // Prepares on the view's own connection, so the statement sees the rows just kept. A failure
    // ends the run, because this helper must return a query.
    HistoryQuery query(const HistoryFilter& filter) {
        Result<HistoryQuery> prepared = HistoryQuery::prepare(view.registerConnection(), filter);
        if (!prepared.ok())
            qFatal("%s", qPrintable(prepared.problem().text));
        return *prepared;
    }
    // The keys of every entry the filter picks, read page by page.
    QList<qint64> pagedKeys(const HistoryFilter& filter, int rows) {
        // The query is prepared once and used for every page. Only the position handed from one
        // page to the next changes.
        const HistoryQuery q = query(filter);
        QList<qint64> keys;
        // Empty for the first page, which then starts at the newest entry.
        std::optional<HistoryPosition> after;
        // At most 22 entries are stored, so one row a page needs at most 23 reads. The cap turns a
        // position that never moves forward into a fatal error instead of an endless loop.
        for (int pages = 0; pages < 100; ++pages) {
            Result<HistoryPage> page = q.page(view.registerConnection(), rows, after);
            if (!page.ok())
                qFatal("%s", qPrintable(page.problem().text));
            for (const HistoryEntry& entry : page->entries)
                keys << entry.key;
            // The entries of the last page are already collected, so the keys are returned once
            // more is false.
            if (!page->more)
                return keys;
            // The position of this page's last entry, from which the next page continues.
            after = page->next;
        }
        qFatal("the pages never end");
    }

    // Declaration order matters here: the constructor's initialiser list reads home and path
    // before the two files and the view.
    TestHome home;
    QString path;
    RegisterFile history;
    RegisterFile gauges;
    RecordView view;
};

} // namespace

class HistoryQueryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pages_newestFirstEachEntryOnceAlsoWithinOneMoment_data();
    void pages_newestFirstEachEntryOnceAlsoWithinOneMoment();
    void filter_edges_data();
    void filter_edges();
    void entry_valuesAsTheirColumnsHoldThem();
    void lastCalibration_data();
    void lastCalibration();
    void sinceLastCalibration_usesOfTheReferenceFromThatMoment();
    void recentIdentities_newestFirstEachOnce();
    void pageStatements_answeredByTheirIndexInOrder_data();
    void pageStatements_answeredByTheirIndexInOrder();
};

// Qt Test calls init before each test function and before each of its data rows, so every Register
// opens with this 10000 ms busy timeout set.
void HistoryQueryTest::init() {
    setBusyTimeout(std::chrono::milliseconds(10000));
}

void HistoryQueryTest::pages_newestFirstEachEntryOnceAlsoWithinOneMoment_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("identity");
    // Page sizes run from 1 up to 50. Fifty is larger than the 22 entries stored, so it reads
    // everything as a single page, while the small sizes cut through groups of entries that share
    // one moment.
    for (int rows : {1, 2, 3, 4, 7, 50}) {
        QTest::addRow("%d a page", rows) << rows << QString();
        // The filter is lowercase while the rows store "G-1", so the identity rows also depend on
        // ASCII letters being matched without regard to case.
        QTest::addRow("%d a page, one identity", rows) << rows << QStringLiteral("g-1");
    }
}

void HistoryQueryTest::pages_newestFirstEachEntryOnceAlsoWithinOneMoment() {
    QFETCH(int, rows);
    QFETCH(QString, identity);
    Register r;
    // Saves of several fields share their moment; stored out of time order (another workstation's clock).
    for (const auto& [at, count] :
         {std::pair{utc(3, 2, 9), 3}, {utc(3, 1, 9), 4}, {utc(3, 3, 9), 2}, {utc(3, 2, 9), 2}}) {
        // Each pass stores one G-1 and one G-2 entry at the same moment. The counts 3 + 4 + 2 + 2
        // give 11 entries an identity and 22 in all. The two batches at utc(3, 2, 9) make one
        // moment holding 10 entries.
        for (int i = 0; i < count; ++i) {
            r.keep({QStringLiteral("G-1"), at});
            r.keep({QStringLiteral("G-2"), at});
        }
    }
    HistoryFilter filter;
    filter.identity = identity;
    QList<qint64> expected;
    // The expected order comes straight from the table: newest At first, with ties inside one
    // moment broken by the larger RowKey. Paging must give exactly this sequence, with no repeats
    // and no gaps at page edges.
    for (const QString& key :
         r.history.column(QStringLiteral("SELECT RowKey FROM History %1 ORDER BY At DESC, RowKey DESC")
                              .arg(identity.isEmpty() ? QString() : QStringLiteral("WHERE Identity = 'G-1'"))))
        expected << key.toLongLong();
    // Checks the expected list itself before comparing, so an empty result cannot pass.
    QCOMPARE(expected.size(), identity.isEmpty() ? 22 : 11);
    QCOMPARE(r.pagedKeys(filter, rows), expected);

    // A read of every entry gives the same, and stops when asked.
    QList<qint64> streamed;
    // A callback that always returns true visits every entry, in the same order as the pages.
    QVERIFY(r.query(filter)
                .forEach(r.view.registerConnection(),
                         [&](const HistoryEntry& e) {
                             streamed << e.key;
                             return true;
                         })
                .ok());
    QCOMPARE(streamed, expected);
    int visited = 0;
    // The callback returns false on its fifth call, since ++visited reaches 5. Reading stops right
    // there and still counts as success, so exactly five entries are visited.
    QVERIFY(
        r.query(filter).forEach(r.view.registerConnection(), [&](const HistoryEntry&) { return ++visited < 5; }).ok());
    QCOMPARE(visited, 5);
}

void HistoryQueryTest::filter_edges_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("found"); // the new values of the entries picked, newest first
    // clang-format off
    QTest::newRow("identity, ASCII letters folded")     << "identity:g-É"   << QStringList{"c", "b"};
    QTest::newRow("identity, other letters not folded") << "identity:g-é"   << QStringList{"a"};
    // The bound is 11:00 on 1 March, the time of entry d, so d and the later e are found.
    QTest::newRow("from: the moment itself is in")      << "from"           << QStringList{"e", "d"};
    // The same 11:00 bound as an upper limit leaves d out, so only the earlier c, b and a remain.
    QTest::newRow("to: the moment itself is out")       << "to"             << QStringList{"c", "b", "a"};
    QTest::newRow("clock number exactly")               << "clock:c7"       << QStringList{"e"};
    // Clock numbers are compared with case: "C7" does not find the stored "c7".
    QTest::newRow("clock number, other case")           << "clock:C7"       << QStringList{};
    QTest::newRow("gauge reference exactly")            << "ref:R-1"        << QStringList{"e"};
    // Only entry e has the action Use.
    QTest::newRow("uses only")                          << "uses"           << QStringList{"e"};
    QTest::newRow("table")                              << "table:Jigs"     << QStringList{"d"};
    // Entries a, b and c carry the default field Loc1. Entry d is Location, and e is Use1.
    QTest::newRow("field")                              << "field:Loc1"     << QStringList{"c", "b", "a"};
    // clang-format on
}

void HistoryQueryTest::filter_edges() {
    QFETCH(QString, what);
    QFETCH(QStringList, found);
    Register r;
    r.keep({.identity = QStringLiteral("G-é"), .at = utc(3, 1, 8), .newValue = QStringLiteral("a")});
    r.keep({.identity = QStringLiteral("g-É"), .at = utc(3, 1, 9), .newValue = QStringLiteral("b")});
    r.keep({.identity = QStringLiteral("G-É"), .at = utc(3, 1, 10), .newValue = QStringLiteral("c")});
    r.keep({.identity = QStringLiteral("J-1"),
            .at = utc(3, 1, 11),
            .field = QStringLiteral("Location"),
            .newValue = QStringLiteral("d"),
            .table = QStringLiteral("Jigs")});
    // Filled by position: identity G-2, 12:00, action Use, field Use1, old value "1", new value
    // "e", clock "c7", slot 1, reference R-1. This is the only entry with a clock number, a
    // reference or a use.
    r.keep({QStringLiteral("G-2"), utc(3, 1, 12), QStringLiteral("Use"), QStringLiteral("Use1"), QStringLiteral("1"),
            QStringLiteral("e"), QStringLiteral("c7"), 1, QStringLiteral("R-1")});
    HistoryFilter filter;
    // The text after the first colon. For "from", "to" and "uses", which have no colon, it is
    // empty and unused.
    const QString value = what.section(u':', 1);
    if (what.startsWith(QLatin1String("identity")))
        filter.identity = value;
    else if (what == QLatin1String("from"))
        filter.from = QDateTime::fromString(utc(3, 1, 11), Qt::ISODateWithMs);
    else if (what == QLatin1String("to"))
        filter.to = QDateTime::fromString(utc(3, 1, 11), Qt::ISODateWithMs);
    else if (what.startsWith(QLatin1String("clock")))
        filter.clockNo = value;
    else if (what.startsWith(QLatin1String("ref")))
        filter.gaugeRef = value;
    else if (what == QLatin1String("uses"))
        filter.usesOnly = true;
    else if (what.startsWith(QLatin1String("table")))
        filter.table = value;
    else if (what.startsWith(QLatin1String("field")))
        filter.field = value;
    // A page of 10 exceeds the five entries, so everything the filter picks fits on one page and
    // more must be false.
    Result<HistoryPage> page = r.query(filter).page(r.view.registerConnection(), 10);
    QVERIFY(page.ok());
    QStringList values;
    for (const HistoryEntry& entry : page->entries)
        values << entry.newValue.toString();
    QCOMPARE(values, found);
    QVERIFY(!page->more);
}

void HistoryQueryTest::entry_valuesAsTheirColumnsHoldThem() {
    Register r;
    // A CalDate2 change: its new value should read back as a QDate, and its missing old value as
    // null.
    r.keep({QStringLiteral("G-1"),
            utc(3, 1, 8),
            QStringLiteral("Change"),
            QStringLiteral("CalDate2"),
            {},
            QStringLiteral("2025-02-28")});
    // A Use1 change with "6" and "7": these should read back as the numbers 6.0 and 7.0, with slot
    // 2, clock C1 and reference R-2.
    r.keep({QStringLiteral("G-1"), utc(3, 1, 9), QStringLiteral("Use"), QStringLiteral("Use2"), QStringLiteral("6"),
            QStringLiteral("7"), QStringLiteral("C1"), 2, QStringLiteral("R-2")});
    // A Jigs Location change: a number-like and a date-like value both stay strings in this
    // column.
    r.keep({QStringLiteral("J-1"),
            utc(3, 1, 10),
            QStringLiteral("Change"),
            QStringLiteral("Location"),
            QStringLiteral("12"),
            QStringLiteral("2025-02-28"),
            {},
            0,
            {},
            QStringLiteral("Jigs")});
    // Not what the column holds: kept as it is.
    r.keep({QStringLiteral("G-1"), utc(3, 1, 11), QStringLiteral("Change"), QStringLiteral("CalDate1"),
            QStringLiteral("soon"), QStringLiteral("2025-02-30")});
    // An Import with no identity, field or slot. These read back as null strings and slot 0.
    r.keep({{}, utc(3, 1, 12), QStringLiteral("Import"), {}, {}, QStringLiteral("1200")});
    // An empty filter returns all five entries newest first, so index 0 is the 12:00 Import and
    // index 4 is the 08:00 CalDate2 change.
    Result<HistoryPage> page = r.query({}).page(r.view.registerConnection(), 10);
    QVERIFY(page.ok());
    const QList<HistoryEntry>& e = page->entries;
    QCOMPARE(e.size(), 5);
    QCOMPARE(e.at(4).newValue, QVariant(QDate(2025, 2, 28)));
    QVERIFY(e.at(4).oldValue.isNull());
    QCOMPARE(e.at(3).oldValue, QVariant(6.0));
    QCOMPARE(e.at(3).newValue, QVariant(7.0));
    QCOMPARE(e.at(3).slot, 2);
    QCOMPARE(e.at(3).clockNo, QStringLiteral("C1"));
    QCOMPARE(e.at(3).gaugeRef, QStringLiteral("R-2"));
    // The stored "Z" stamp reads back as a UTC QDateTime at 09:00.
    QCOMPARE(e.at(3).at, QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    QCOMPARE(e.at(2).oldValue, QVariant(QStringLiteral("12")));
    QCOMPARE(e.at(2).newValue, QVariant(QStringLiteral("2025-02-28")));
    QCOMPARE(e.at(1).oldValue, QVariant(QStringLiteral("soon")));
    QCOMPARE(e.at(1).newValue, QVariant(QStringLiteral("2025-02-30")));
    QCOMPARE(e.at(0).identity, QString());
    QCOMPARE(e.at(0).field, QString());
    QCOMPARE(e.at(0).newValue, QVariant(QStringLiteral("1200")));
    QCOMPARE(e.at(0).slot, 0);
}

namespace {

// A gauge set of the calibration cases: its identity, and slot (1 .. 6) -> reference and calibration date.
struct CaseSet {
    QString identity;
    // Each tuple holds a slot, the reference in that slot, and the slot's calibration date. An
    // empty date means that slot gets no CalDate column.
    QList<std::tuple<int, QString, QString>> held;
};
struct CalibrationCase {
    const char* name;
    QList<CaseSet> sets;
    QList<Kept> entries;
    // The source lastCalibration should report, and the moment it should count from. The moment is
    // left invalid where no date applies.
    GaugeCalibration::Source source;
    QDateTime since; // local
};

// Parses a UTC stamp and converts it to local time, matching the local since values the cases
// expect.
QDateTime localOf(const QString& at) {
    return QDateTime::fromString(at, Qt::ISODateWithMs).toLocalTime();
}

// Built once and returned by reference, so the data function and the test index the same list.
const QList<CalibrationCase>& calibrationCases() {
    using Source = GaugeCalibration::Source;
    // A CalDate1 change on S1 at 09:30 on 1 March that sets the given day. It is filled by
    // position.
    const auto set = [](const QString& day) {
        return Kept{
            QStringLiteral("S1"), utc(3, 1, 9, 30), QStringLiteral("Change"), QStringLiteral("CalDate1"), {}, day};
    };
    // All cases look up reference G. The expected results are: not held by any slot gives
    // NotInRegister. A held slot with no date gives NoDate, even though the history once set one.
    // A date with no matching change gives that day's start. A change on S1, stored as "s1", that
    // set the slot's current date gives its own moment, while later changes on another slot,
    // another set, an Add and a cleared date are passed over. A stamp made after the day it names
    // gives that day's start. Two holding slots give the earlier date, or NoDate if either has
    // none.
    static const QList<CalibrationCase> cases{
        {"no slot holds it", {{"S1", {{1, "X", "2025-01-01"}}}}, {}, Source::NotInRegister, {}},
        {"held without a date, though the history once set one",
         {{"S1", {{2, "G", {}}}}},
         {{QStringLiteral("S1"),
           utc(1, 1, 8),
           QStringLiteral("Change"),
           QStringLiteral("CalDate2"),
           {},
           QStringLiteral("2025-01-01")}},
         Source::NoDate,
         {}},
        {"a date, no history",
         {{"S1", {{1, "G", "2025-02-10"}}}},
         {},
         Source::CalibrationDate,
         QDate(2025, 2, 10).startOfDay()},
        {"stamped: the latest change that set the slot's date",
         {{"S1", {{1, "G", "2025-03-01"}}}, {"S2", {{1, "H", "2025-03-05"}}}},
         {{QStringLiteral("S1"),
           utc(1, 5, 9),
           QStringLiteral("Change"),
           QStringLiteral("CalDate1"),
           {},
           QStringLiteral("2025-01-05")},
          // The identity as another letter case stored it.
          {QStringLiteral("s1"), utc(3, 1, 9, 30), QStringLiteral("Change"), QStringLiteral("CalDate1"),
           QStringLiteral("2025-01-05"), QStringLiteral("2025-03-01")},
          // Not the slot's calibration: another slot, another set, an addition, a date cleared.
          {QStringLiteral("S1"),
           utc(3, 4, 9),
           QStringLiteral("Change"),
           QStringLiteral("CalDate2"),
           {},
           QStringLiteral("2025-03-04")},
          {QStringLiteral("S2"),
           utc(3, 5, 9),
           QStringLiteral("Change"),
           QStringLiteral("CalDate1"),
           {},
           QStringLiteral("2025-03-05")},
          {QStringLiteral("S1"),
           utc(3, 6, 9),
           QStringLiteral("Add"),
           QStringLiteral("CalDate1"),
           {},
           QStringLiteral("2025-03-06")},
          {QStringLiteral("S1"),
           utc(3, 7, 9),
           QStringLiteral("Change"),
           QStringLiteral("CalDate1"),
           QStringLiteral("2025-03-01"),
           {}}},
         Source::Stamped,
         localOf(utc(3, 1, 9, 30))},
        {"stamped days after the day it names: from the start of that day",
         {{"S1", {{1, "G", "2025-02-20"}}}},
         {set(QStringLiteral("2025-02-20"))},
         Source::Stamped,
         QDate(2025, 2, 20).startOfDay()},
        {"two slots hold it: the earlier calibration",
         {{"S1", {{1, "G", "2025-03-01"}}}, {"S2", {{4, "G", "2025-01-05"}}}},
         {set(QStringLiteral("2025-03-01"))},
         Source::CalibrationDate,
         QDate(2025, 1, 5).startOfDay()},
        {"two slots hold it, one without a date",
         {{"S1", {{1, "G", "2025-03-01"}}}, {"S2", {{6, "G", {}}}}},
         {set(QStringLiteral("2025-03-01"))},
         Source::NoDate,
         {}},
    };
    return cases;
}

} // namespace

void HistoryQueryTest::lastCalibration_data() {
    QTest::addColumn<int>("at");
    // One data row per case, tagged by the case name and carrying its index.
    for (int i = 0; i < calibrationCases().size(); ++i)
        QTest::newRow(calibrationCases().at(i).name) << i;
}

void HistoryQueryTest::lastCalibration() {
    QFETCH(int, at);
    const CalibrationCase& c = calibrationCases().at(at);
    Register r;
    for (const CaseSet& s : c.sets) {
        QVariantMap values{{QStringLiteral("GaugeID"), s.identity}};
        // Slots are numbered from 1 in the cases and passed to gaugeSlotColumn counting from 0, so
        // slot 1 becomes index 0.
        for (const auto& [slot, reference, date] : s.held) {
            values.insert(gaugeSlotColumn("GaugeNo", slot - 1), reference);
            if (!date.isEmpty())
                values.insert(gaugeSlotColumn("CalDate", slot - 1), date);
        }
        // Each set becomes one Gauges row, with its identity and every slot it holds.
        r.gauges.addRow(values);
    }
    for (const Kept& e : c.entries)
        r.keep(e);
    const Result<GaugeCalibration> found = corvane::lastCalibration(r.view.registerConnection(), QStringLiteral("G"));
    QVERIFY(found.ok());
    QCOMPARE(found->source, c.source);
    // The comparison is exact: a stamped moment must equal the stored time converted to local
    // time, and a date must equal the start of that local day.
    QCOMPARE(found->since, c.since);
}

void HistoryQueryTest::sinceLastCalibration_usesOfTheReferenceFromThatMoment() {
    Register r;
    // Set S1 holds reference G in slot 1, calibrated 2025-03-01. The CalDate1 change stored below
    // sets the same date, so it stamps the calibration.
    r.gauges.addRow({{QStringLiteral("GaugeID"), QStringLiteral("S1")},
                     {gaugeSlotColumn("GaugeNo", 0), QStringLiteral("G")},
                     {gaugeSlotColumn("CalDate", 0), QStringLiteral("2025-03-01")}});
    // Stores a Use1 entry on S1 for the given reference. The clock number serves as a label to
    // tell the entries apart.
    const auto use = [&](const QString& at, const QString& reference, const QString& clock) {
        r.keep({QStringLiteral("S1"), at, QStringLiteral("Use"), QStringLiteral("Use1"), QStringLiteral("1"),
                QStringLiteral("2"), clock, 1, reference});
    };
    // At 09:00, before the 09:30 stamp, so it falls outside.
    use(utc(3, 1, 9), QStringLiteral("G"), QStringLiteral("before"));
    r.keep({QStringLiteral("S1"),
            utc(3, 1, 9, 30),
            QStringLiteral("Change"),
            QStringLiteral("CalDate1"),
            {},
            QStringLiteral("2025-03-01")});
    // Same moment as the stamp but stored after it, so it is counted.
    use(utc(3, 1, 9, 30), QStringLiteral("G"), QStringLiteral("at"));
    // Uses reference H, so the reference filter drops it.
    use(utc(3, 2, 9), QStringLiteral("H"), QStringLiteral("other"));
    use(utc(3, 3, 9), QStringLiteral("G"), QStringLiteral("after"));
    HistoryFilter filter;
    filter.gaugeRef = QStringLiteral("G");
    filter.sinceLastCalibration = true;
    const HistoryQuery q = r.query(filter);
    QVERIFY(q.calibration());
    QCOMPARE(q.calibration()->source, GaugeCalibration::Source::Stamped);
    Result<HistoryPage> page = q.page(r.view.registerConnection(), 10);
    QVERIFY(page.ok());
    QStringList clocks;
    for (const HistoryEntry& entry : page->entries)
        clocks << entry.clockNo;
    // Newest first: the 3 March use, then the one stored with the stamp.
    QCOMPARE(clocks, (QStringList{"after", "at"}));
    // A later From stays the bound; an earlier one gives way to the calibration.
    filter.from = QDateTime::fromString(utc(3, 2, 0), Qt::ISODateWithMs);
    page = r.query(filter).page(r.view.registerConnection(), 10);
    // From 2 March lies after the stamp, so only the 3 March use remains.
    QCOMPARE(page->entries.size(), 1);
    filter.from = QDateTime::fromString(utc(2, 1, 0), Qt::ISODateWithMs);
    page = r.query(filter).page(r.view.registerConnection(), 10);
    // From 1 February lies before the stamp, so the calibration bound applies and both uses
    // remain.
    QCOMPARE(page->entries.size(), 2);
}

void HistoryQueryTest::recentIdentities_newestFirstEachOnce() {
    Register r;
    r.keep({QStringLiteral("G-1"), utc(3, 1, 8)});
    r.keep({.identity = QStringLiteral("J-1"), .at = utc(3, 1, 9), .table = QStringLiteral("Jigs")});
    // An Import with no identity, which the list skips.
    r.keep({{}, utc(3, 1, 10), QStringLiteral("Import"), {}});
    // "g-1" differs from the earlier "G-1" only in ASCII case. They are listed once, under the
    // newer spelling.
    r.keep({QStringLiteral("g-1"), utc(3, 1, 11)});
    r.keep({QStringLiteral("G-2"), utc(3, 1, 12)});
    Result<QStringList> recent = recentIdentities(r.view.registerConnection(), 10);
    QVERIFY(recent.ok());
    // The Jigs identity J-1 is listed too, so identities come from every table.
    QCOMPARE(*recent, (QStringList{"G-2", "g-1", "J-1"}));
    recent = recentIdentities(r.view.registerConnection(), 2);
    // The limit cuts the list from the newest end.
    QCOMPARE(*recent, (QStringList{"G-2", "g-1"}));
}

void HistoryQueryTest::pageStatements_answeredByTheirIndexInOrder_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("index");
    // No filter at all: the plain time index should answer it.
    QTest::newRow("every entry") << ""
                                 << "HistoryTime";
    QTest::newRow("one identity") << "identity"
                                  << "HistoryIdentity";
    QTest::newRow("a clock number over a span") << "clock"
                                                << "HistoryClockNo";
    QTest::newRow("a gauge reference's uses since a moment") << "ref"
                                                             << "HistoryGaugeRef";
    QTest::newRow("a gauge reference's uses since its last calibration") << "since"
                                                                         << "HistoryGaugeRef";
}

void HistoryQueryTest::pageStatements_answeredByTheirIndexInOrder() {
    QFETCH(QString, what);
    QFETCH(QString, index);
    Register r;
    // A single row is enough, because only the plans are checked, not the results.
    r.keep({QStringLiteral("G-1"), utc(3, 1, 8)});
    HistoryFilter filter;
    if (what == QLatin1String("identity")) {
        // Lowercase against the stored "G-1", so the index has to serve the folded comparison.
        filter.identity = QStringLiteral("g-1");
    } else if (what == QLatin1String("clock")) {
        filter.clockNo = QStringLiteral("C7");
        filter.from = QDateTime::fromString(utc(1, 1, 0), Qt::ISODateWithMs);
        filter.to = QDateTime::fromString(utc(12, 31, 0), Qt::ISODateWithMs);
    } else if (what == QLatin1String("ref")) {
        filter.gaugeRef = QStringLiteral("R-1");
        filter.usesOnly = true;
        filter.from = QDateTime::fromString(utc(1, 1, 0), Qt::ISODateWithMs);
    } else if (what == QLatin1String("since")) {
        // Stamped on a later day than it names: the uses stored after the stamp, and those of that day on.
        r.gauges.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-1")},
                         {gaugeSlotColumn("GaugeNo", 0), QStringLiteral("R-1")},
                         {gaugeSlotColumn("CalDate", 0), QStringLiteral("2025-02-20")}});
        r.keep({QStringLiteral("G-1"), utc(3, 1, 9), QStringLiteral("Change"), QStringLiteral("CalDate1"), {},
                QStringLiteral("2025-02-20")});
        filter.gaugeRef = QStringLiteral("R-1");
        filter.sinceLastCalibration = true;
    }
    const HistoryQuery q = r.query(filter);
    if (what == QLatin1String("since"))
        QVERIFY(q.calibration() && q.calibration()->afterKey && q.calibration()->fromDay.isValid());
    // Checks the statement for the first page and the statement for a following page.
    for (const bool next : {false, true}) {
        // The values written into the statement: EXPLAIN takes no parameters on a server. They are this test's own.
        QString sql = q.pageSql(200, next);
        const QVariantList values =
            q.pageParameters(next ? std::optional(HistoryPosition{utc(6, 1, 0), 5}) : std::nullopt);
        qsizetype at = 0;
        for (const QVariant& value : values) {
            // Placeholders are filled in order. Moving at past each inserted literal keeps a
            // question mark inside a value from being taken as a placeholder.
            at = sql.indexOf(u'?', at);
            QVERIFY(at >= 0);
            const QString literal =
                value.typeId() == QMetaType::QString ? u'\'' + value.toString() + u'\'' : value.toString();
            sql.replace(at, 1, literal);
            at += literal.size();
        }
        // There must be no placeholder left after the last value, so parameters and placeholders
        // match one for one.
        QVERIFY2(sql.indexOf(u'?', at) < 0, qPrintable(sql));
        QString plan;
        if (onServer()) {
            // Whether the index can answer it in its order: a table of a few rows would be read and sorted.
            for (const char* way : {"seqscan", "bitmapscan", "sort"})
                r.history.exec(QStringLiteral("SET enable_%1 = off").arg(QLatin1String(way)));
            plan = r.history.column(QStringLiteral("EXPLAIN ") + sql).join(u'\n');
            // Restores the planner settings on this connection, so the next pass and later
            // statements start from the defaults.
            r.history.exec(QStringLiteral("RESET ALL"));
            QVERIFY2(!plan.contains(QLatin1String("Sort")), qPrintable(plan));
        } else {
            QSqlQuery query(r.history.db());
            // In SQLite, column 3 of EXPLAIN QUERY PLAN is the detail text of each step.
            QVERIFY(query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
            while (query.next())
                plan += query.value(3).toString() + u'\n';
            // SQLite reports a TEMP B-TREE step when it has to sort for ORDER BY instead of
            // reading an index in order.
            QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
        }
        // The plan must name the expected index. Case is ignored because the two engines print
        // names differently.
        QVERIFY2(plan.contains(index, Qt::CaseInsensitive), qPrintable(plan));
    }
}

// Builds main with a QCoreApplication, so the test runs without a GUI.
QTEST_GUILESS_MAIN(HistoryQueryTest)
#include "tst_historyquery.moc"
