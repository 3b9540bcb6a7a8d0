// SPDX-License-Identifier: MIT
// The calibration plan of each individual gauge: where a plan stands on a day, the due list a register gives, and an
// interval stored under the set's cooperative lock.

#include "common/RegisterFile.h"
#include "common/TestHome.h"
#include "records/DueList.h"
#include "records/RecordView.h"

#include <QDate>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// A new register of the run's kind, its Gauges table as another program writes it, and a view on it that holds the
// stamp "A", with its problems collected.
struct Plans {
    // Members are built in their declaration order, and home is declared before path, so
    // newRegister(home) gets a home that already exists. The handler gathers every reported
    // problem into told, which most tests expect to stay empty. The stamp "A" is what makes a set
    // locked with "A" count as held here.
    Plans() : path(newRegister(home)), file(path), view(gaugesTable()) {
        view.setProblemHandler([this](const Problem& problem) { told << problem; });
        view.setThisLock(QStringLiteral("A"));
        view.setDatabaseName(path);
    }
    // Reads the set's row key straight from the table, without going through the view, so that the
    // key can be handed to readSetTexts and storeInterval.
    qint64 keyOf(const QString& identity) {
        return file.scalar(QStringLiteral("SELECT RowKey FROM Gauges WHERE GaugeID = ?"), {identity}).toLongLong();
    }
    // Every plan column of the set, by name.
    QVariantMap planOfSet(const QString& identity) {
        // An SQL null is stored as an invalid QVariant rather than as its numeric reading. A
        // cleared interval can then be told apart from one stored as zero.
        QVariantMap plan;
        for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
            for (int slot = 0; slot < kGaugeSlots; ++slot) {
                const QString column = gaugeSlotColumn(stem, slot);
                plan.insert(column, file.isNull(identity, column) ? QVariant() : file.value(identity, column));
            }
        }
        return plan;
    }
    // The list as "identity/slot" (slots counted from 1), the identities read as the list's window reads them.
    QStringList shown(const DueList& list) {
        // Keys are gathered first so that every listed set's texts come from one readSetTexts
        // call. A failed read ends the whole run, since no comparison could be made without the
        // texts.
        QList<qint64> keys;
        for (const PlannedGauge& gauge : list)
            keys << gauge.set;
        const Result<QHash<qint64, SetTexts>> texts = readSetTexts(view.registerConnection(), keys);
        if (!texts.ok())
            qFatal("%s", qPrintable(texts.problem().text));
        QStringList entries;
        for (const PlannedGauge& gauge : list)
            entries << QStringLiteral("%1/%2").arg(texts->value(gauge.set).identity).arg(gauge.slot + 1);
        return entries;
    }

    TestHome home;
    QString path;
    RegisterFile file;
    RecordView view;
    QList<Problem> told;
};

// Dates are written into the register as ISO text, the same form used by the literal CalDate
// values below.
QString iso(const QDate& date) {
    return date.toString(Qt::ISODate);
}

// The day the due list is measured on in these tests.
const QDate kToday(2025, 6, 15);

} // namespace

// The register's kind, file or server, is chosen by the run. Some rows and tests are limited to
// one kind.
class CalibrationTest : public QObject {
    Q_OBJECT
private slots:
    void dueOf_measuresThePlanOnADay_data();
    void dueOf_measuresThePlanOnADay();
    void planAndDueList_readStoredIntervalsOnTheSafeSide_data();
    void planAndDueList_readStoredIntervalsOnTheSafeSide();
    void dueList_everyGaugeWithReferenceOrPlanInDueOrder();
    void dueList_filter_data();
    void dueList_filter();
    void dueList_largeRegister_readInHalvesInOneOrder();
    void reads_failures_reachTheCaller();
    void dueBeforeCount_overdueAlwaysCounted_data();
    void dueBeforeCount_overdueAlwaysCounted();
    void storeInterval_writesOnlyWhileTheSetIsFreeOrHeldHere_data();
    void storeInterval_writesOnlyWhileTheSetIsFreeOrHeldHere();
};

// Each row gives a plan and a day, together with the expected overdue flags, due date and uses
// since calibration. Invalid, null and 0 mean the field is left unset.
void CalibrationTest::dueOf_measuresThePlanOnADay_data() {
    QTest::addColumn<QDate>("calibrated"); // invalid: none
    QTest::addColumn<double>("use");
    QTest::addColumn<QVariant>("useAtCal"); // null: not known
    QTest::addColumn<int>("months");        // 0: none
    QTest::addColumn<double>("uses");       // 0: none
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("overdue"); // "", "never", "date", "uses" or "date uses"
    QTest::addColumn<QDate>("dueDate");   // invalid: none
    QTest::addColumn<double>("usesSince");

    const QDate none;
    const QVariant unknown;
    // clang-format off
    QTest::newRow("no plan, never calibrated")       << none << 50.0 << unknown << 0 << 0.0 << kToday << "" << none << 50.0;
    QTest::newRow("no plan, calibrated long ago")    << QDate(1990, 1, 1) << 9e6 << unknown << 0 << 0.0 << kToday
                                                     << "" << none << 9e6;
    // Calibrated 2024-06-15 with a 12-month interval makes the gauge due on 2025-06-15. On that
    // day it is due but not yet overdue.
    QTest::newRow("months: on the due date")         << QDate(2024, 6, 15) << 0.0 << unknown << 12 << 0.0 << kToday
                                                     << "" << QDate(2025, 6, 15) << 0.0;
    QTest::newRow("months: the day after")           << QDate(2024, 6, 14) << 0.0 << unknown << 12 << 0.0 << kToday
                                                     << "date" << QDate(2025, 6, 14) << 0.0;
    // One month after Jan 31 is clamped to the last day of February. In 2024 that day is Feb 29,
    // which is not overdue on Feb 29 but is overdue on Mar 1.
    QTest::newRow("months: Jan 31 + 1 in a leap year, on Feb 29")
        << QDate(2024, 1, 31) << 0.0 << unknown << 1 << 0.0 << QDate(2024, 2, 29) << "" << QDate(2024, 2, 29) << 0.0;
    QTest::newRow("months: Jan 31 + 1 in a leap year, on Mar 1")
        << QDate(2024, 1, 31) << 0.0 << unknown << 1 << 0.0 << QDate(2024, 3, 1) << "date" << QDate(2024, 2, 29)
        << 0.0;
    QTest::newRow("months: Jan 31 + 1, on Feb 28")
        << QDate(2025, 1, 31) << 0.0 << unknown << 1 << 0.0 << QDate(2025, 2, 28) << "" << QDate(2025, 2, 28) << 0.0;
    // Six months after Aug 31, 2024 is clamped to Feb 28, 2025, so the gauge is overdue on Mar 1.
    QTest::newRow("months: Aug 31 + 6, on Mar 1")
        << QDate(2024, 8, 31) << 0.0 << unknown << 6 << 0.0 << QDate(2025, 3, 1) << "date" << QDate(2025, 2, 28)
        << 0.0;
    // The due date is still counted forward from a calibration day that lies after today, giving
    // 2025-08-01, and nothing is overdue.
    QTest::newRow("months: calibrated after today")  << QDate(2025, 7, 1) << 0.0 << unknown << 1 << 0.0 << kToday
                                                     << "" << QDate(2025, 8, 1) << 0.0;
    // Uses since calibration is the count minus the count at calibration, 109 − 10 = 99. That is
    // below the interval of 100, so the gauge is not overdue.
    QTest::newRow("uses: one short of the interval") << QDate(2025, 6, 1) << 109.0 << QVariant(10.0) << 0 << 100.0
                                                     << kToday << "" << none << 99.0;
    // Here 110 − 10 = 100 exactly reaches the interval, and reaching it already makes the gauge
    // overdue by uses.
    QTest::newRow("uses: reaching the interval")     << QDate(2025, 6, 1) << 110.0 << QVariant(10.0) << 0 << 100.0
                                                     << kToday << "uses" << none << 100.0;
    QTest::newRow("uses: unknown count at calibration counts every use")
        << QDate(2025, 6, 1) << 100.0 << unknown << 0 << 100.0 << kToday << "uses" << none << 100.0;
    // A count of 3 below the 10 at calibration would give −7, but it is floored at 0, so nothing
    // is overdue.
    QTest::newRow("uses: count set back below the one at calibration")
        << QDate(2025, 6, 1) << 3.0 << QVariant(10.0) << 0 << 5.0 << kToday << "" << none << 0.0;
    QTest::newRow("uses: fractional counts")         << QDate(2025, 6, 1) << 12.5 << QVariant(2.5) << 0 << 10.0
                                                     << kToday << "uses" << none << 10.0;
    // Both intervals are measured separately. Twenty uses reach the 20-use interval while the date
    // 2026-06-01 is still ahead.
    QTest::newRow("both: uses reached first")        << QDate(2025, 6, 1) << 20.0 << QVariant(0.0) << 12 << 20.0
                                                     << kToday << "uses" << QDate(2026, 6, 1) << 20.0;
    QTest::newRow("both: months ran out first")      << QDate(2024, 1, 1) << 5.0 << QVariant(0.0) << 12 << 20.0
                                                     << kToday << "date" << QDate(2025, 1, 1) << 5.0;
    QTest::newRow("both: both ran out")              << QDate(2024, 1, 1) << 25.0 << QVariant(0.0) << 12 << 20.0
                                                     << kToday << "date uses" << QDate(2025, 1, 1) << 25.0;
    QTest::newRow("both: neither")                   << QDate(2025, 1, 1) << 5.0 << QVariant(0.0) << 12 << 20.0
                                                     << kToday << "" << QDate(2026, 1, 1) << 5.0;
    // Any plan with no calibration date is reported only as never calibrated, and neither the date
    // nor the uses flag is set.
    QTest::newRow("months, never calibrated")        << none << 0.0 << unknown << 6 << 0.0 << kToday << "never"
                                                     << none << 0.0;
    QTest::newRow("uses, never calibrated, none used") << none << 0.0 << unknown << 0 << 10.0 << kToday << "never"
                                                       << none << 0.0;
    // clang-format on
}

// Because 0 stands for no interval in the data rows, the fields that are left unset are the only
// way to give an interval of none.
void CalibrationTest::dueOf_measuresThePlanOnADay() {
    QFETCH(QDate, calibrated);
    QFETCH(double, use);
    QFETCH(QVariant, useAtCal);
    QFETCH(int, months);
    QFETCH(double, uses);
    QFETCH(QDate, today);
    QFETCH(QString, overdue);
    QFETCH(QDate, dueDate);
    QFETCH(double, usesSince);

    GaugePlan plan;
    if (calibrated.isValid())
        plan.calibrated = calibrated;
    plan.use = use;
    if (!useAtCal.isNull())
        plan.useAtCalibration = useAtCal.toDouble();
    if (months != 0)
        plan.months = months;
    if (uses != 0)
        plan.uses = uses;

    const Due due = dueOf(plan, today);
    QCOMPARE(due.neverCalibrated, overdue == QLatin1String("never"));
    QCOMPARE(due.byDate, overdue.contains(QLatin1String("date")));
    QCOMPARE(due.byUses, overdue.contains(QLatin1String("uses")));
    // overdue() is expected to be true exactly when any of the three flags is set.
    QCOMPARE(due.overdue(), !overdue.isEmpty());
    QCOMPARE(due.date.value_or(QDate()), dueDate);
    QCOMPARE(due.usesSince, usesSince);
}

// Stored intervals are cut to whole numbers and clamped: months to 1..1200, uses to 1..1e9. For
// example, 30.5 months gives 30, −3 uses gives 1, and 2e9 gives 1e9.
void CalibrationTest::planAndDueList_readStoredIntervalsOnTheSafeSide_data() {
    QTest::addColumn<QVariant>("months"); // as stored in IntervalMonths1
    QTest::addColumn<QVariant>("uses");   // as stored in IntervalUses1
    QTest::addColumn<int>("planMonths");  // 0: none
    QTest::addColumn<double>("planUses"); // 0: none
    const QVariant null;
    // Only nothing stored is no plan; anything else falls due sooner rather than later, never not at all.
    // clang-format off
    QTest::newRow("none stored")               << null             << null            << 0    << 0.0;
    QTest::newRow("whole numbers")             << QVariant(12.0)   << QVariant(250.0) << 12   << 250.0;
    // Fractions are truncated toward zero: 30.5 becomes 30 and 2.7 becomes 2.
    QTest::newRow("fractions cut to whole")    << QVariant(30.5)   << QVariant(2.7)   << 30   << 2.0;
    QTest::newRow("zero is the shortest")      << QVariant(0.0)    << QVariant(0.0)   << 1    << 1.0;
    QTest::newRow("below one is the shortest") << QVariant(0.5)    << QVariant(-3.0)  << 1    << 1.0;
    QTest::newRow("the largest")               << QVariant(1200.0) << QVariant(1e9)   << 1200 << 1e9;
    QTest::newRow("beyond is the largest")     << QVariant(1201.0) << QVariant(2e9)   << 1200 << 1e9;
    // What only a file can hold in a number's column (another program's text).
    QTest::newRow("file: text, no number")     << QVariant("abc")  << QVariant("6 uses") << 1 << 1.0;
    // Text holding a number is trimmed and parsed, then cut like any stored number: " 7.5 "
    // becomes 7.
    QTest::newRow("file: a number as text")    << QVariant("18")   << QVariant(" 7.5 ")  << 18 << 7.0;
    QTest::newRow("file: empty text is none")  << QVariant("")     << QVariant("  ")     << 0 << 0.0;
    // clang-format on
}

// Rows tagged "file:" are limited to a file register by the macro. The rest run on either kind.
void CalibrationTest::planAndDueList_readStoredIntervalsOnTheSafeSide() {
    QFETCH(QVariant, months);
    QFETCH(QVariant, uses);
    QFETCH(int, planMonths);
    QFETCH(double, planUses);
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("file:")))
        CORVANE_FILE_ONLY();
    Plans p;
    // One set whose first slot has a calibration date, counts and the intervals from the row, but
    // no gauge reference.
    p.file.addRow({{QStringLiteral("GaugeID"), QStringLiteral("G-1")},
                   {QStringLiteral("CalDate1"), QStringLiteral("2024-02-29")},
                   {QStringLiteral("Use1"), 40.0},
                   {QStringLiteral("UseAtCal1"), 15.0},
                   {QStringLiteral("IntervalMonths1"), months},
                   {QStringLiteral("IntervalUses1"), uses}});
    QVERIFY(p.view.Refresh());
    // Slot 0 reads the columns with suffix 1.
    const GaugePlan stored = planOf(p.view, 0);
    QCOMPARE(stored.calibrated.value_or(QDate()), QDate(2024, 2, 29));
    QCOMPARE(stored.use, 40.0);
    // A default of −1 keeps a missing count from passing as 15.
    QCOMPARE(stored.useAtCalibration.value_or(-1), 15.0);
    QCOMPARE(stored.months.value_or(0), planMonths);
    QCOMPARE(stored.uses.value_or(0), planUses);
    QCOMPARE(stored.planned(), planMonths != 0 || planUses != 0);

    // The due list reads the same plan (a slot without a reference is listed only with a plan).
    const Result<DueList> list = readDueList(p.view.registerConnection(), QString(), kToday);
    QVERIFY2(list.ok(), qPrintable(list.problem().text));
    QCOMPARE(list->size(), size_t(stored.planned() ? 1 : 0));
    if (stored.planned()) {
        QCOMPARE(int(list->front().months), planMonths);
        QCOMPARE(list->front().plan().uses.value_or(0), planUses);
        QCOMPARE(list->front().overdue, dueOf(stored, kToday).overdue());
    }

    // What the window has pending counts before what is stored.
    const TableInfo& table = gaugesTable();
    // Values waiting in the view take the place of the stored ones when planOf reads slot 0.
    p.view.setPending(table.columnIndex(QStringLiteral("CalDate1")), QDate(2025, 3, 1));
    p.view.setPending(table.columnIndex(QStringLiteral("Use1")), 41.0);
    p.view.setPending(table.columnIndex(QStringLiteral("UseAtCal1")), 41.0);
    const GaugePlan pending = planOf(p.view, 0);
    QCOMPARE(pending.calibrated.value_or(QDate()), QDate(2025, 3, 1));
    QCOMPARE(pending.use, 41.0);
    QCOMPARE(pending.useAtCalibration.value_or(-1), 41.0);
    // An empty slot: nothing calibrated, nothing used, no plan.
    const GaugePlan empty = planOf(p.view, 5);
    QVERIFY(!empty.calibrated && !empty.useAtCalibration && !empty.planned());
    QCOMPARE(empty.use, 0.0);
    QVERIFY(p.told.isEmpty());
}

// Four sets with slots that have a reference, a plan, both or neither. Only slots with a reference
// or a plan are listed, so slot 3 of S-1 and every slot of S-4 are left out.
void CalibrationTest::dueList_everyGaugeWithReferenceOrPlanInDueOrder() {
    Plans p;
    // clang-format off
    p.file.addRow({{"GaugeID", "S-1"},
                   {"GaugeNo1", "A1"}, {"CalDate1", "2025-01-10"}, {"IntervalMonths1", 12},   // due 2026-01-10
                   {"GaugeNo2", "A2"},                                                        // no plan
                   {"Loc3", "Bay 3"}, {"Use3", 4},                                            // no gauge
                   {"CalDate4", "2025-06-01"}, {"Use4", 60}, {"UseAtCal4", 5},
                   {"IntervalUses4", 50}}); // a plan and no reference: 55 uses, overdue
    p.file.addRow({{"GaugeID", "S-2"},
                   {"GaugeNo1", "B1"}, {"CalDate1", "2024-11-30"}, {"IntervalMonths1", 6},    // due 2025-05-30
                   {"GaugeNo2", "B2"}, {"IntervalMonths2", 1},                                // never calibrated
                   {"GaugeNo3", "B3"}, {"CalDate3", "2025-06-01"}, {"IntervalMonths3", 1},    // due 2025-07-01
                   {"GaugeNo5", "B5"}, {"CalDate5", "2025-06-01"}, {"Use5", 10},
                   {"IntervalUses5", 100}}); // by uses, not reached
    p.file.addRow({{"GaugeID", "S-3"},
                   {"GaugeNo1", "C1"}, {"CalDate1", "2025-01-10"}, {"IntervalMonths1", 12},   // due 2026-01-10
                   {"GaugeNo2", "C2"},                                                        // no plan
                   {"GaugeNo6", "C6"}, {"CalDate6", "2025-06-10"}, {"IntervalMonths6", 1}});  // due 2025-07-10
    p.file.addRow({{"GaugeID", "S-4"}, {"Loc1", "Bay 9"}, {"Use1", 3}});                     // no gauge at all
    // clang-format on
    QVERIFY(p.view.Refresh());

    // S-2/2 leads as never calibrated, then S-2/1 (2025-05-30), then S-1/4 as uses reached counts
    // as due today. After them come S-2/3 (07-01), S-3/6 (07-10), and S-1/1 and S-3/1, which tie
    // on 2026-01-10 and keep stored order.
    const Result<DueList> list = readDueList(p.view.registerConnection(), QString(), kToday);
    QVERIFY2(list.ok(), qPrintable(list.problem().text));
    // Never calibrated first, then by the day each is due (uses reached: today), uses not reached after every dated
    // one, no plan last; among gauges due on one day the stored order.
    QCOMPARE(p.shown(*list),
             (QStringList{"S-2/2", "S-2/1", "S-1/4", "S-2/3", "S-3/6", "S-1/1", "S-3/1", "S-2/5", "S-1/2", "S-3/2"}));

    // Measured against 2025-07-15, the gauges due 07-01 and 07-10 are due soon, while those due in
    // 2026 are only planned.
    const QDate dueBefore(2025, 7, 15);
    QList<DueStatus> statuses;
    for (const PlannedGauge& gauge : *list)
        statuses << gauge.status(dueBefore);
    QCOMPARE(statuses, (QList<DueStatus>{DueStatus::Overdue, DueStatus::Overdue, DueStatus::Overdue, DueStatus::DueSoon,
                                         DueStatus::DueSoon, DueStatus::Planned, DueStatus::Planned, DueStatus::Planned,
                                         DueStatus::NoPlan, DueStatus::NoPlan}));
    // The third entry is S-1/4. It has 60 − 5 = 55 uses since calibration and, with no months
    // interval, no due date.
    const PlannedGauge& byUses = list->at(2);
    QCOMPARE(byUses.usesSince(), 55.0);
    QVERIFY(!byUses.dueDate());
    QCOMPARE(list->at(1).dueDate().value_or(QDate()), QDate(2025, 5, 30));
    // The eighth entry is S-2/5, which has 10 uses and no count at calibration, so 10 uses since
    // calibration.
    QCOMPARE(list->at(7).usesSince(), 10.0);
    // Five gauges are counted: three overdue and two due soon.
    QCOMPARE(dueBeforeCount(*list, dueBefore), 5);

    // An interval stored meanwhile: the entry measured again takes its new place.
    PlannedGauge changed = list->at(7);
    // With the interval lowered to 10, the 10 uses reach it once measure recomputes the entry for
    // the day.
    changed.usesInterval = 10;
    changed.measure(kToday);
    QVERIFY(changed.overdue);
    QCOMPARE(changed.status(dueBefore), DueStatus::Overdue);

    // The texts of the listed sets; a set deleted meanwhile is missing.
    p.file.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = 'S-3'"));
    const Result<QHash<qint64, SetTexts>> texts =
        readSetTexts(p.view.registerConnection(), {p.keyOf("S-1"), p.keyOf("S-2"), 999999});
    QVERIFY(texts.ok());
    QCOMPARE(texts->size(), 2);
    const SetTexts s1 = texts->value(p.keyOf("S-1"));
    QCOMPARE(s1.identity, QStringLiteral("S-1"));
    // The reference and location arrays are indexed from 0 by slot, so index 0 is GaugeNo1 and
    // index 2 is Loc3.
    QCOMPARE(s1.gaugeNo[0], QStringLiteral("A1"));
    QCOMPARE(s1.gaugeNo[3], QString());
    QCOMPARE(s1.location[2], QStringLiteral("Bay 3"));
    QVERIFY(p.told.isEmpty());
}

// The filter matches identity, gauge references and locations regardless of case. It treats %, _
// and backslash as plain characters. A match on the identity lists every listable slot of the set,
// while a match on a reference or location lists only that slot.
void CalibrationTest::dueList_filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    // clang-format off
    QTest::newRow("none")                           << ""          << QStringList{"Caliper 50%/1", "Caliper 50%/2",
                                                                                  "CALIPER 50/1", "CALIPER 50/3",
                                                                                  "Bore_1/1", "BoreX1/1"};
    QTest::newRow("identity, other letter case")    << "caliper"   << QStringList{"Caliper 50%/1", "Caliper 50%/2",
                                                                                  "CALIPER 50/1", "CALIPER 50/3"};
    QTest::newRow("percent taken as it is")         << "50%"       << QStringList{"Caliper 50%/1", "Caliper 50%/2"};
    // "e_1" matches Bore_1 but not BoreX1, so the underscore does not stand for any character.
    QTest::newRow("underscore taken as it is")      << "e_1"       << QStringList{"Bore_1/1"};
    QTest::newRow("underscore in a reference")      << "m_1"       << QStringList{"Caliper 50%/2"};
    QTest::newRow("reference: only that gauge")     << "mx10"      << QStringList{"CALIPER 50/1"};
    QTest::newRow("location: only that gauge")      << "cabinet"   << QStringList{"CALIPER 50/3"};
    // The C++ literal is shelf\b, which matches "Shelf\B" but not "Shelf B".
    QTest::newRow("backslash taken as it is")       << "shelf\\b"  << QStringList{"Caliper 50%/1"};
    // Loc4 matches, but that slot has neither a reference nor a plan, so it is not listed at all.
    QTest::newRow("location of a slot with no gauge") << "bay 4"   << QStringList{};
    QTest::newRow("nothing holds it")               << "zz"        << QStringList{};
    // As identities compare: ASCII letters fold, other letters keep their case, on a file and on a server alike.
    QTest::newRow("ASCII letters fold beside others") << "prÜfraum" << QStringList{"BoreX1/1"};
    QTest::newRow("other letters keep their case")  << "prüfraum"  << QStringList{};
    // clang-format on
}

void CalibrationTest::dueList_filter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, listed);
    Plans p;
    // clang-format off
    p.file.addRow({{"GaugeID", "Caliper 50%"},
                   {"GaugeNo1", "R-1"}, {"Loc1", "Shelf\\B"},
                   {"GaugeNo2", "M_10"},
                   {"Loc4", "Bay 4"}});
    p.file.addRow({{"GaugeID", "CALIPER 50"},
                   {"GaugeNo1", "MX10"}, {"Loc1", "Shelf B"},
                   {"Loc3", "Cabinet 2"}, {"IntervalMonths3", 3}});
    p.file.addRow({{"GaugeID", "Bore_1"}, {"GaugeNo1", "P-7"}, {"Loc1", "Shelf\\C"}});
    p.file.addRow({{"GaugeID", "BoreX1"}, {"GaugeNo1", "P-8"}, {"Loc1", "PRÜFRAUM"}});
    // clang-format on
    QVERIFY(p.view.Refresh());
    const Result<DueList> list = readDueList(p.view.registerConnection(), filter, kToday);
    QVERIFY2(list.ok(), qPrintable(list.problem().text));
    // The planned gauge first, then the others in stored order.
    QStringList expected = listed;
    // CALIPER 50/3 is the only slot with an interval, and it was never calibrated, so it leads the
    // list.
    if (expected.removeOne(QStringLiteral("CALIPER 50/3")))
        expected.prepend(QStringLiteral("CALIPER 50/3"));
    QCOMPARE(p.shown(*list), expected);
    QVERIFY(p.told.isEmpty());
}

void CalibrationTest::dueList_largeRegister_readInHalvesInOneOrder() {
    if (onServer())
        QSKIP("a register on a server is read in one query");
    // Enough sets for a file's list to be read in two halves at once, most of them due on a few shared days.
    Plans p;
    // Each set has two references, which makes 60,000 entries. Calibration days cycle through
    // 2025-01-01..07, and every third set has no months interval, so many entries share a due day
    // or share no plan.
    constexpr int kSets = 30000;
    p.file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO Gauges (GaugeID, GaugeNo1, CalDate1, IntervalMonths1, GaugeNo2) "
                               "SELECT 'S' || i, 'R' || i, date('2025-01-01', '+' || (i % 7) || ' days'), "
                               "CASE WHEN i % 3 = 0 THEN NULL ELSE 6 END, 'Q' || i FROM n")
                    .arg(kSets));
    QVERIFY(p.view.Refresh());
    const Result<DueList> list = readDueList(p.view.registerConnection(), QString(), kToday);
    QVERIFY2(list.ok(), qPrintable(list.problem().text));
    QCOMPARE(static_cast<int>(list->size()), 2 * kSets);
    // One order over both halves: by due day, the overdue first on a day, then sets in stored order, slot by slot.
    for (size_t i = 1; i < list->size(); ++i) {
        const PlannedGauge& a = list->at(i - 1);
        const PlannedGauge& b = list->at(i);
        QVERIFY(!inDueOrder(b, a));
        if (!inDueOrder(a, b))
            QVERIFY2(a.set < b.set || (a.set == b.set && a.slot < b.slot), qPrintable(QString::number(i)));
    }
    QVERIFY(p.told.isEmpty());
}

void CalibrationTest::reads_failures_reachTheCaller() {
    Plans p;
    p.file.addGaugeSet(QStringLiteral("S-1"), QStringLiteral("R-1"));
    QVERIFY(p.view.Refresh());
    const qint64 key = p.keyOf(QStringLiteral("S-1"));
    // Each call opens a fresh connection from the view and returns the problem from each of the
    // four reads and stores.
    const auto everyRead = [&p, key] {
        const RegisterConnection connection = p.view.registerConnection();
        return QList<Problem>{
            readDueList(connection, QString(), kToday).problem(),
            readDueList(connection, QStringLiteral("R"), kToday).problem(), readSetTexts(connection, {key}).problem(),
            storeInterval(connection, key, QStringLiteral("S-1"), 0, Interval::Months, 12.0).problem()};
    };

    // A table that can no longer be read: the first statement that fails (the count of sets) says so.
    p.file.exec(QStringLiteral("ALTER TABLE Gauges RENAME TO GaugesAside"));
    // With the table renamed, every call fails as an engine problem whose text names the
    // register's shown location.
    for (const Problem& problem : everyRead()) {
        QCOMPARE(problem.kind, Problem::Kind::Engine);
        QVERIFY2(problem.text.contains(shownLocation(p.path)), qPrintable(problem.text));
    }
    p.file.exec(QStringLiteral("ALTER TABLE GaugesAside RENAME TO Gauges"));

    // A view no longer open hands out a connection that is not open either.
    p.view.close();
    for (const Problem& problem : everyRead())
        QCOMPARE(problem.kind, Problem::Kind::CannotOpen);
    // Failures reach the caller only and are never passed to the view's problem handler.
    QVERIFY(p.told.isEmpty());
}

// Counts against the list described above: overdue entries count for any day, and a due date
// counts only when it is strictly before the given day. For example, before today gives 3 and
// before tomorrow gives 4 once the gauge due today is included.
void CalibrationTest::dueBeforeCount_overdueAlwaysCounted_data() {
    QTest::addColumn<QDate>("dueBefore");
    QTest::addColumn<qsizetype>("counted");
    // The list: never calibrated, overdue by date (2025-06-01), overdue by uses, due today, due 2025-06-16,
    // due 2025-07-01, by uses not reached, no plan.
    // clang-format off
    QTest::newRow("before a day long past")  << QDate(2020, 1, 1)   << qsizetype(3);
    QTest::newRow("before today")            << kToday              << qsizetype(3);
    QTest::newRow("before tomorrow")         << kToday.addDays(1)   << qsizetype(4);
    QTest::newRow("before 2025-06-17")       << QDate(2025, 6, 17)  << qsizetype(5);
    // The gauge due 2025-07-01 is not before 2025-07-01, so the count stays at 5.
    QTest::newRow("before 2025-07-01")       << QDate(2025, 7, 1)   << qsizetype(5);
    QTest::newRow("before 2025-07-02")       << QDate(2025, 7, 2)   << qsizetype(6);
    // Uses not yet reached and no plan are never counted, however far ahead the day is.
    QTest::newRow("before a day far ahead")  << QDate(2999, 1, 1)   << qsizetype(6);
    // clang-format on
}

void CalibrationTest::dueBeforeCount_overdueAlwaysCounted() {
    QFETCH(QDate, dueBefore);
    QFETCH(qsizetype, counted);
    Plans p;
    // Stored so that the gauge due today comes before the one overdue by uses: overdue ones lead all the same.
    // clang-format off
    p.file.addRow({{"GaugeID", "G-1"},
                   {"GaugeNo1", "Today"}, {"CalDate1", iso(kToday.addMonths(-2))}, {"IntervalMonths1", 2},
                   {"GaugeNo2", "Uses"}, {"CalDate2", "2025-06-01"}, {"Use2", 10}, {"IntervalUses2", 10},
                   {"GaugeNo3", "Date"}, {"CalDate3", "2025-05-01"}, {"IntervalMonths3", 1},
                   {"GaugeNo4", "Never"}, {"IntervalUses4", 5},
                   {"GaugeNo5", "Soon"}, {"CalDate5", "2025-05-16"}, {"IntervalMonths5", 1},
                   {"GaugeNo6", "Later"}, {"CalDate6", "2025-06-01"}, {"IntervalMonths6", 1}});
    p.file.addRow({{"GaugeID", "G-2"},
                   {"GaugeNo1", "Planned"}, {"CalDate1", "2025-06-01"}, {"IntervalUses1", 100},
                   {"GaugeNo2", "None"}});
    // clang-format on
    QVERIFY(p.view.Refresh());
    const Result<DueList> list = readDueList(p.view.registerConnection(), QString(), kToday);
    QVERIFY2(list.ok(), qPrintable(list.problem().text));
    QCOMPARE(list->size(), size_t(8));
    const qsizetype count = dueBeforeCount(*list, dueBefore);
    QCOMPARE(count, counted);
    // The gauges counted are those the list shows as overdue or due soon, and none after them.
    for (qsizetype i = 0; i < qsizetype(list->size()); ++i) {
        const DueStatus status = list->at(i).status(dueBefore);
        const bool due = status == DueStatus::Overdue || status == DueStatus::DueSoon;
        QVERIFY2(due == (i < count), qPrintable(QStringLiteral("entry %1: %2").arg(i).arg(p.shown(*list).join(u' '))));
    }
}

// Every set begins with IntervalMonths1 = 24 and IntervalUses2 = 40.5. A store goes ahead only if
// the lock is null, empty or "A" and the value seen still equals the stored interval as the plan
// reads it.
void CalibrationTest::storeInterval_writesOnlyWhileTheSetIsFreeOrHeldHere_data() {
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("months"); // false: uses
    QTest::addColumn<int>("slot");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("seen");   // the interval the user saw, as the plan reads what is stored
    QTest::addColumn<QString>("refused"); // "", "held", "gone" or "changed"
    const QVariant null;
    // clang-format off
    QTest::newRow("free set, lock null")         << "G-FREE"  << true  << 0 << QVariant(12.0)  << QVariant(24.0) << "";
    QTest::newRow("free set, lock empty")        << "G-EMPTY" << false << 5 << QVariant(250.0) << null           << "";
    QTest::newRow("held by this workstation")    << "G-MINE"  << true  << 2 << QVariant(6.0)   << null           << "";
    // 40.5 stored in IntervalUses2 is read by the plan as 40, so a seen value of 40 matches and
    // the store clears it.
    QTest::newRow("null clears, 40.5 seen as 40")<< "G-FREE"  << false << 1 << null            << QVariant(40.0) << "";
    QTest::newRow("the value stored already")    << "G-MINE"  << true  << 0 << QVariant(24.0)  << QVariant(24.0) << "";
    QTest::newRow("held by another workstation") << "G-HELD"  << true  << 0 << QVariant(3.0)   << QVariant(24.0) << "held";
    QTest::newRow("held by another, clearing")   << "G-HELD"  << false << 1 << null            << QVariant(40.0) << "held";
    QTest::newRow("deleted")                     << "G-GONE"  << true  << 0 << QVariant(3.0)   << QVariant(24.0) << "gone";
    QTest::newRow("changed since it was seen")   << "G-FREE"  << true  << 0 << QVariant(6.0)   << QVariant(12.0) << "changed";
    // Slot 1 already holds uses 40.5, so having seen none means the store is refused as changed.
    QTest::newRow("seen as none, planned since") << "G-MINE"  << false << 1 << QVariant(9.0)   << null           << "changed";
    // clang-format on
}

void CalibrationTest::storeInterval_writesOnlyWhileTheSetIsFreeOrHeldHere() {
    QFETCH(QString, identity);
    QFETCH(bool, months);
    QFETCH(int, slot);
    QFETCH(QVariant, value);
    QFETCH(QVariant, seen);
    QFETCH(QString, refused);
    Plans p;
    p.file.addRows({"G-FREE", "G-EMPTY", "G-MINE", "G-HELD", "G-GONE"});
    // Every set's lock is made empty, then G-FREE is set to null, so a null lock and an empty lock
    // are each tried.
    p.file.exec(QStringLiteral("UPDATE Gauges SET Lock = ''"));
    p.file.exec(QStringLiteral("UPDATE Gauges SET Lock = NULL WHERE GaugeID = 'G-FREE'"));
    p.file.setLock(QStringLiteral("G-MINE"), QStringLiteral("A"));
    p.file.setLock(QStringLiteral("G-HELD"), QStringLiteral("B"));
    // Every set has a plan in its first two slots already.
    p.file.exec(QStringLiteral("UPDATE Gauges SET IntervalMonths1 = 24, IntervalUses2 = 40.5, UseAtCal1 = 7"));
    QVERIFY(p.view.Refresh());
    const qint64 key = p.keyOf(identity);
    const QString lockBefore = p.file.lockOf(identity);
    const QVariantMap before = p.planOfSet(identity);
    // The row is deleted after its key has been read, so storeInterval is handed a key that no
    // longer exists.
    if (refused == QLatin1String("gone"))
        p.file.exec(QStringLiteral("DELETE FROM Gauges WHERE GaugeID = ?"), {identity});

    // A null value becomes nullopt: as a value it clears the interval, and as the seen value it
    // means none was seen.
    const auto number = [](const QVariant& v) {
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    };
    const Outcome out =
        storeInterval(p.view.registerConnection(), key, identity, slot, months ? Interval::Months : Interval::Uses,
                      number(value), SeenInterval{number(seen)});
    QVERIFY(p.told.isEmpty());
    if (refused == QLatin1String("gone")) {
        QVERIFY(!out.ok());
        QCOMPARE(out.problem().kind, Problem::Kind::RowGone);
        QCOMPARE(out.problem().title, QStringLiteral("Record Deleted"));
        QVERIFY2(out.problem().text.contains(identity) &&
                     out.problem().text.contains(QStringLiteral("no longer exists")),
                 qPrintable(out.problem().text));
        // Four of the five sets remain, as the refused store adds no row in place of the deleted
        // one.
        QCOMPARE(p.file.count(), 4);
        return;
    }
    QVariantMap expected = before;
    if (refused == QLatin1String("held")) {
        QVERIFY(!out.ok());
        QCOMPARE(out.problem().kind, Problem::Kind::HeldByOther);
        QCOMPARE(out.problem().text, QStringLiteral("Record In Use by B Please try Later "));
    } else if (refused == QLatin1String("changed")) {
        QVERIFY(!out.ok());
        QCOMPARE(out.problem().kind, Problem::Kind::Changed);
    } else {
        QVERIFY2(out.ok(), qPrintable(out.problem().text));
        // Only an accepted store changes the one column named by the interval kind and the slot.
        expected[intervalColumn(months ? Interval::Months : Interval::Uses, slot)] = value;
    }
    // Only that one interval changed, and the stamp is as it was: none taken, none left.
    const QVariantMap after = p.planOfSet(identity);
    // Columns are compared by whether they are null and then by number, so a cleared interval
    // cannot pass as 0.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(after.value(it.key()).isNull(), it->isNull());
        if (!it->isNull())
            QCOMPARE(after.value(it.key()).toDouble(), it->toDouble());
    }
    QCOMPARE(p.file.lockOf(identity), lockBefore);
    // The lock stays null only on G-FREE. G-EMPTY keeps its empty string, and no set takes or
    // drops the stamp "A".
    QCOMPARE(p.file.isNull(identity, kLockField), identity == QLatin1String("G-FREE"));
}

QTEST_GUILESS_MAIN(CalibrationTest)
#include "tst_calibration.moc"
