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

} // namespace

Outcome generateRegister(const QString& path, int sets, quint32 seed) {
    if (const Outcome created = createRegister(path); !created.ok())
        return created;
    Source source(seed);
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
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        QSqlQuery gauges(db);
        gauges.prepare(QStringLiteral("INSERT INTO Gauges (%1) VALUES (%2)")
                           .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        const QDate first(2021, 1, 1);
        for (int number : source.shuffled(sets)) {
            const int used = source.between(1, kGaugeSlots);
            QVariantList gaugeNo, loc, calDate, use, clockNo;
            for (int slot = 0; slot < kGaugeSlots; ++slot) {
                const bool filled = slot < used;
                gaugeNo << (filled ? QVariant(QStringLiteral("%1-%2.%3-%4")
                                                  .arg(source.pick(kKinds).left(3).toUpper())
                                                  .arg(source.between(3, 80))
                                                  .arg(source.between(0, 999), 3, 10, QLatin1Char('0'))
                                                  .arg(QChar(u'A' + slot)))
                                   : QVariant());
                loc << (filled ? QVariant(source.pick(kLocations)) : QVariant());
                calDate << (filled && source.chance(85)
                                ? QVariant(first.addDays(source.between(0, 6 * 365)).toString(Qt::ISODate))
                                : QVariant());
                use << (filled && source.chance(90) ? QVariant(double(source.between(0, 250))) : QVariant());
                clockNo << (filled && source.chance(80)
                                ? QVariant((source.chance(25) ? QStringLiteral("*") : QString()) +
                                           QString::number(source.between(1000, 9999)))
                                : QVariant());
            }
            gauges.addBindValue(
                QStringLiteral("%1-%2").arg(source.pick(kGaugePrefixes)).arg(number, 6, 10, QLatin1Char('0')));
            for (const QVariantList* slotValues : {&gaugeNo, &loc, &calDate, &use, &clockNo}) {
                for (const QVariant& value : *slotValues)
                    gauges.addBindValue(value);
            }
            gauges.addBindValue(source.chance(5) ? QVariant(source.pick(kLocks)) : QVariant());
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
