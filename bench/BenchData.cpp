// SPDX-License-Identifier: MIT
#include "BenchData.h"

#include "store/Register.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace corvane::bench {

namespace {

const QStringList kLocations{"Stores B3",  "Stores B4", "Cell 1",      "Cell 4",   "QA Lab",
                             "Inspection", "Tool Room", "Line 2 Rack", "Cal Room", "Goods In"};
const QStringList kGaugePrefixes{"GS", "PLG", "RNG", "THD", "SNP", "HGT"};
const QStringList kKinds{"Plug", "Ring", "Thread plug", "Snap", "Height", "Bore", "Taper", "Spline"};
const QStringList kJigWords{"Drill jig",    "Weld fixture", "Milling fixture", "Check fixture",
                            "Assembly jig", "Bending tool", "Press tool",      "Trim fixture"};
const QStringList kLocks{"1", "2", "AB", "X"};

class Source {
public:
    explicit Source(quint32 seed) : m_random(seed) {}
    int between(int low, int high) { return low + static_cast<int>(m_random.bounded(high - low + 1)); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    const QString& pick(const QStringList& list) { return list.at(between(0, list.size() - 1)); }
    std::vector<int> shuffled(int count) {
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 1);
        for (int i = count - 1; i > 0; --i)
            std::swap(order[i], order[between(0, i)]);
        return order;
    }

private:
    QRandomGenerator m_random;
};

bool run(QSqlQuery& query, QString* error) {
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// The calibration plan of one located gauge and the calibration it is measured from, drawn from a source of its
// own: the columns of the first schema version take the same draws as before the plan was kept.
struct SlotPlan {
    QVariant months;
    QVariant uses;
    QVariant useAtCal;
    std::optional<QDate> calibrated; // for a planned gauge; an unplanned one keeps the date of the first draws
};

const int kMonthIntervals[] = {6, 12, 24};
const int kUseIntervals[] = {50, 100, 200, 250, 500, 1000};

// Most gauges are planned by months (6, 12 or 24), some by uses, some by both, some not at all; the calibration
// date of a planned gauge lies within its interval for most, past it for about one in eight (overdue), and is
// missing for a few (never calibrated). The count at calibration is a little below the count now; for about one
// gauge planned by uses in ten it is the interval or more below (overdue by uses).
SlotPlan drawPlan(Source& plans, const QDate& asOf, bool dated, double use) {
    SlotPlan plan;
    const int kind = plans.between(1, 100);
    const bool byMonths = kind <= 60 || (kind > 75 && kind <= 88);
    const bool byUses = kind > 60 && kind <= 88;
    int months = 0;
    int uses = 0;
    if (byMonths) {
        const int which = plans.between(1, 100);
        months = kMonthIntervals[which <= 25 ? 0 : which <= 80 ? 1 : 2];
        plan.months = double(months);
    }
    if (byUses) {
        uses = kUseIntervals[plans.between(0, 5)];
        plan.uses = double(uses);
    }
    if (byMonths || byUses) {
        dated = !plans.chance(3);
        if (dated && byMonths) {
            const QDate intervalAgo = asOf.addMonths(-months);
            plan.calibrated = plans.chance(12)
                                  ? intervalAgo.addDays(-plans.between(1, 120))
                                  : asOf.addDays(-plans.between(0, static_cast<int>(intervalAgo.daysTo(asOf)) - 1));
        } else if (dated) {
            plan.calibrated = asOf.addDays(-plans.between(0, 2 * 365));
        }
    }
    if (!dated)
        return plan;
    const int count = static_cast<int>(use);
    if (byUses && count >= kUseIntervals[0] && plans.chance(10)) {
        // The largest interval the count has passed, and a little more.
        int passed = kUseIntervals[0];
        for (const int interval : kUseIntervals) {
            if (interval <= count)
                passed = interval;
        }
        plan.uses = double(passed);
        plan.useAtCal = double(std::max(0, count - passed - plans.between(0, 10)));
    } else if (byUses) {
        plan.useAtCal = double(count - plans.between(0, std::min({count, uses - 1, 60})));
    } else if (plans.chance(85)) {
        plan.useAtCal = double(count - plans.between(0, std::min(count, 40)));
    }
    return plan;
}

} // namespace

Outcome generateRegister(const QString& path, int sets, quint32 seed, const QDate& asOf) {
    if (const Outcome created = createRegister(path); !created.ok())
        return created;
    Source source(seed);
    Source plans(seed ^ 0x5bd1e995u);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-generate"));
        db.setDatabaseName(path);
        if (!db.open())
            return Outcome::failure(db.lastError().text());
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        query.exec(QStringLiteral("BEGIN"));

        QStringList columns{QStringLiteral("GaugeID")};
        for (const char* stem : {"GaugeNo", "Loc", "CalDate", "Use", "ClockNo"}) {
            for (int slot = 0; slot < kGaugeSlots; ++slot)
                columns << gaugeSlotColumn(stem, slot);
        }
        columns << kLockField;
        for (const char* stem : {kIntervalMonths, kIntervalUses, kUseAtCal}) {
            for (int slot = 0; slot < kGaugeSlots; ++slot)
                columns << gaugeSlotColumn(stem, slot);
        }
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        QSqlQuery gauges(db);
        gauges.prepare(QStringLiteral("INSERT INTO Gauges (%1) VALUES (%2)")
                           .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int number : source.shuffled(sets)) {
            const int used = source.between(1, kGaugeSlots);
            QVariantList gaugeNo, loc, calDate, use, clockNo, months, uses, useAtCal;
            for (int slot = 0; slot < kGaugeSlots; ++slot) {
                const bool filled = slot < used;
                gaugeNo << (filled ? QVariant(QStringLiteral("%1-%2.%3-%4")
                                                  .arg(source.pick(kKinds).left(3).toUpper())
                                                  .arg(source.between(3, 80))
                                                  .arg(source.between(0, 999), 3, 10, QLatin1Char('0'))
                                                  .arg(QChar(u'A' + slot)))
                                   : QVariant());
                loc << (filled ? QVariant(source.pick(kLocations)) : QVariant());
                const bool dated = filled && source.chance(85);
                const QDate unplannedDate = dated ? asOf.addDays(-source.between(0, 6 * 365)) : QDate();
                use << (filled && source.chance(90) ? QVariant(double(source.between(0, 250))) : QVariant());
                clockNo << (filled && source.chance(80)
                                ? QVariant((source.chance(25) ? QStringLiteral("*") : QString()) +
                                           QString::number(source.between(1000, 9999)))
                                : QVariant());
                const SlotPlan plan = filled ? drawPlan(plans, asOf, dated, use.constLast().toDouble()) : SlotPlan{};
                const bool planned = !plan.months.isNull() || !plan.uses.isNull();
                const QDate calibrated = planned ? plan.calibrated.value_or(QDate()) : unplannedDate;
                calDate << (calibrated.isValid() ? QVariant(calibrated.toString(Qt::ISODate)) : QVariant());
                months << plan.months;
                uses << plan.uses;
                useAtCal << plan.useAtCal;
            }
            gauges.addBindValue(
                QStringLiteral("%1-%2").arg(source.pick(kGaugePrefixes)).arg(number, 6, 10, QLatin1Char('0')));
            for (const QVariantList* slotValues : {&gaugeNo, &loc, &calDate, &use, &clockNo}) {
                for (const QVariant& value : *slotValues)
                    gauges.addBindValue(value);
            }
            gauges.addBindValue(source.chance(5) ? QVariant(source.pick(kLocks)) : QVariant());
            for (const QVariantList* slotValues : {&months, &uses, &useAtCal}) {
                for (const QVariant& value : *slotValues)
                    gauges.addBindValue(value);
            }
            if (!run(gauges, &error))
                break;
        }

        QSqlQuery jigs(db);
        jigs.prepare(QStringLiteral(
            "INSERT INTO Jigs (JigID, Location, Description, PartNumber, Comments, Lock) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int number : source.shuffled(sets)) {
            if (!error.isEmpty())
                break;
            QStringList parts;
            const int count = source.between(1, 8);
            for (int i = 0; i < count; ++i)
                parts << QStringLiteral("P%1-%2")
                             .arg(source.between(10000, 99999))
                             .arg(source.between(1, 20), 2, 10, QLatin1Char('0'));
            jigs.addBindValue(QStringLiteral("JIG-%1").arg(number, 6, 10, QLatin1Char('0')));
            jigs.addBindValue(source.pick(kLocations));
            jigs.addBindValue(QStringLiteral("%1 for %2").arg(source.pick(kJigWords), parts.first()));
            jigs.addBindValue(parts.join(QLatin1Char(' ')));
            jigs.addBindValue(source.chance(30) ? QVariant(QStringLiteral("Check clamps before use; last "
                                                                          "overhaul week %1")
                                                               .arg(source.between(1, 52)))
                                                : QVariant());
            jigs.addBindValue(source.chance(5) ? QVariant(source.pick(kLocks)) : QVariant());
            run(jigs, &error);
        }
        if (error.isEmpty())
            query.exec(QStringLiteral("COMMIT"));
        gauges.finish();
        jigs.finish();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-generate"));
    return error.isEmpty() ? Outcome::success() : Outcome::failure(error);
}

} // namespace corvane::bench
