// SPDX-License-Identifier: MIT
#include "records/CalibrationPlan.h"

#include "platform/HomeFiles.h"
#include "records/RecordView.h"
#include "store/Engine.h"
#include "store/History.h"
#include "store/Refusals.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <thread>

namespace corvane {

namespace {

constexpr qint32 kNeverCalibrated = std::numeric_limits<qint32>::min() + 1;
constexpr qint32 kPlannedByUses = std::numeric_limits<qint32>::max() - 1;
constexpr qint32 kNoPlan = std::numeric_limits<qint32>::max();
// From this many sets a file's due list is read in two halves at once.
constexpr qint64 kSplitReadAt = 20000;

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::CalibrationPlan", text);
}

// A stored ISO date "yyyy-MM-dd", read by hand from its bytes: the list reads hundreds of thousands of them.
qint32 julianDayOf(QByteArrayView text) {
    if (text.size() != 10 || text.at(4) != '-' || text.at(7) != '-')
        return 0;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text.at(starts[p] + i);
            if (c < '0' || c > '9')
                return 0;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    return date.isValid() ? static_cast<qint32>(date.toJulianDay()) : 0;
}

qint32 julianDayOf(const QVariant& stored) {
    if (stored.isNull())
        return 0;
    const QByteArray text = stored.toString().toLatin1();
    return julianDayOf(QByteArrayView(text));
}

std::optional<double> numberIn(const QVariant& stored) {
    bool ok = false;
    const double value = stored.isNull() ? 0.0 : stored.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A stored interval as the plan counts it. Only a null (or an empty text) is no plan: whatever else a copy or an older
// register left there is read on the safe side, so that the gauge falls due sooner, never later: rounded down to a
// whole number, at least 1 and at most the largest; something that is no number at all is the shortest, 1.
std::optional<double> intervalOf(bool none, std::optional<double> number, double largest) {
    if (none)
        return std::nullopt;
    if (!number || std::isnan(*number))
        return 1.0;
    return std::clamp(std::floor(*number), 1.0, largest);
}

std::optional<double> intervalOf(const QVariant& stored, double largest) {
    const std::optional<double> number = numberIn(stored);
    const bool none = stored.isNull() || (!number && stored.toString().trimmed().isEmpty());
    return intervalOf(none, number, largest);
}

std::optional<double> intervalOf(const RowCells& row, int column, double largest) {
    // The text is asked for only when the cell holds no number: most hold one, and a number asked for as text is
    // formatted first.
    const std::optional<double> number = row.number(column);
    const bool none = row.isNull(column) || (!number && row.text(column).trimmed().isEmpty());
    return intervalOf(none, number, largest);
}

double numberOf(std::optional<double> stored) {
    return stored && std::isfinite(*stored) ? *stored : 0.0;
}

Problem engineProblem(const RecordView& view, const QSqlError& error) {
    return engineFor(view.databaseName()).problem(error, view.databaseName());
}

Problem notOpen(const RecordView& view) {
    return Problem{Problem::Kind::CannotOpen,
                   tr("The register database %1 is not open.").arg(shownLocation(view.databaseName())),
                   tr("Register Database")};
}

// The LIKE pattern for "holds this text": its own %, _ and \ taken as they are.
QString containsPattern(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += u'%';
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

// A flag the query computed: a whole number from a file, a boolean from a server.
bool flagOf(const RowCells& row, int column) {
    return numberOf(row.number(column)) != 0;
}

} // namespace

Due dueOf(const GaugePlan& plan, const QDate& today) {
    Due due;
    due.usesSince = std::max(0.0, plan.use - plan.useAtCalibration.value_or(0.0));
    if (!plan.planned())
        return due;
    if (!plan.calibrated) {
        due.neverCalibrated = true;
        return due;
    }
    if (plan.months) {
        due.date = plan.calibrated->addMonths(*plan.months);
        due.byDate = *due.date < today;
    }
    if (plan.uses)
        due.byUses = due.usesSince >= *plan.uses;
    return due;
}

GaugePlan planOf(const RecordView& view, int slot) {
    const TableInfo& table = view.tableInfo();
    const auto pending = [&](const char* stem) {
        return view.valueWithPending(table.columnIndex(gaugeSlotColumn(stem, slot)));
    };
    GaugePlan plan;
    // A pending date is held as stored (ISO text), a stored one as a date.
    const QVariant date = pending("CalDate");
    if (date.typeId() == QMetaType::QDate && date.toDate().isValid())
        plan.calibrated = date.toDate();
    else if (const qint32 day = julianDayOf(date); day != 0)
        plan.calibrated = QDate::fromJulianDay(day);
    plan.use = numberOf(numberIn(pending("Use")));
    if (const QVariant atCal = pending(kUseAtCal); !atCal.isNull())
        plan.useAtCalibration = numberOf(numberIn(atCal));
    if (const auto months = intervalOf(pending(kIntervalMonths), kLargestMonths))
        plan.months = static_cast<int>(*months);
    plan.uses = intervalOf(pending(kIntervalUses), kLargestUses);
    return plan;
}

QString intervalColumn(Interval interval, int slot) {
    return gaugeSlotColumn(interval == Interval::Months ? kIntervalMonths : kIntervalUses, slot);
}

GaugePlan PlannedGauge::plan() const {
    GaugePlan plan;
    if (calibratedDay != 0)
        plan.calibrated = QDate::fromJulianDay(calibratedDay);
    plan.use = use;
    if (!std::isnan(useAtCalibration))
        plan.useAtCalibration = useAtCalibration;
    if (months != 0)
        plan.months = months;
    if (!std::isnan(usesInterval))
        plan.uses = usesInterval;
    return plan;
}

void PlannedGauge::measure(const QDate& today) {
    const GaugePlan planned = plan();
    const Due due = dueOf(planned, today);
    overdue = due.overdue();
    dueDay = due.date ? static_cast<qint32>(due.date->toJulianDay()) : 0;
    if (!planned.planned())
        sortDay = kNoPlan;
    else if (due.neverCalibrated)
        sortDay = kNeverCalibrated;
    else if (due.byUses)
        sortDay = std::min(static_cast<qint32>(today.toJulianDay()), dueDay != 0 ? dueDay : kNoPlan);
    else
        sortDay = dueDay != 0 ? dueDay : kPlannedByUses;
}

double PlannedGauge::usesSince() const {
    return dueOf(plan(), QDate()).usesSince;
}

std::optional<QDate> PlannedGauge::dueDate() const {
    if (dueDay == 0)
        return std::nullopt;
    return QDate::fromJulianDay(dueDay);
}

DueStatus PlannedGauge::status(const QDate& dueBefore) const {
    if (overdue)
        return DueStatus::Overdue;
    if (dueDay != 0 && dueDay < dueBefore.toJulianDay())
        return DueStatus::DueSoon;
    if (months != 0 || !std::isnan(usesInterval))
        return DueStatus::Planned;
    return DueStatus::NoPlan;
}

Result<DueList> readDueList(RecordView& view, const QString& filter, const QDate& today) {
    if (!view.isOpen())
        return notOpen(view);
    const Engine& engine = engineFor(view.databaseName());
    // Columns: the key; each slot's date, use, use at calibration, intervals and whether it has a gauge reference;
    // with a filter, whether the set's identity and each slot's reference or location hold the text.
    QStringList columns{kRowKey};
    for (const char* stem : {"CalDate", "Use", kUseAtCal, kIntervalMonths, kIntervalUses}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            columns << gaugeSlotColumn(stem, slot);
    }
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << QStringLiteral("coalesce(%1, '') <> ''").arg(gaugeSlotColumn("GaugeNo", slot));
    QVariantList parameters;
    QString where;
    const bool filtered = !filter.isEmpty();
    if (filtered) {
        const QString pattern = containsPattern(filter);
        const QString setMatch = engine.containsText(gaugesTable().idField);
        QStringList slotMatches;
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            slotMatches << QStringLiteral("(%1 OR %2)")
                               .arg(engine.containsText(gaugeSlotColumn("GaugeNo", slot)),
                                    engine.containsText(gaugeSlotColumn("Loc", slot)));
        columns << setMatch << slotMatches;
        where = QStringLiteral("WHERE %1 OR %2").arg(setMatch, slotMatches.join(QStringLiteral(" OR ")));
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 1 + 2 * kGaugeSlots; ++i)
                parameters << pattern;
        }
    }
    constexpr int kDate = 1;
    constexpr int kUse = kDate + kGaugeSlots;
    constexpr int kAtCal = kUse + kGaugeSlots;
    constexpr int kMonths = kAtCal + kGaugeSlots;
    constexpr int kUses = kMonths + kGaugeSlots;
    constexpr int kHasReference = kUses + kGaugeSlots;
    constexpr int kSetMatch = kHasReference + kGaugeSlots;
    constexpr int kSlotMatch = kSetMatch + 1;

    const auto addRow = [&](DueList& into, const RowCells& row) {
        const auto set = static_cast<qint64>(numberOf(row.number(0)));
        const bool setMatches = !filtered || flagOf(row, kSetMatch);
        for (int slot = 0; slot < kGaugeSlots; ++slot) {
            if (filtered && !setMatches && !flagOf(row, kSlotMatch + slot))
                continue;
            PlannedGauge gauge;
            const std::optional<double> months = intervalOf(row, kMonths + slot, kLargestMonths);
            const std::optional<double> uses = intervalOf(row, kUses + slot, kLargestUses);
            // A slot with no gauge reference and no plan holds no individual gauge.
            if (!flagOf(row, kHasReference + slot) && !months && !uses)
                continue;
            gauge.set = set;
            gauge.slot = static_cast<std::uint8_t>(slot);
            gauge.calibratedDay = row.isNull(kDate + slot) ? 0 : julianDayOf(row.text(kDate + slot));
            gauge.use = numberOf(row.number(kUse + slot));
            if (!row.isNull(kAtCal + slot))
                gauge.useAtCalibration = numberOf(row.number(kAtCal + slot));
            gauge.months = months ? static_cast<qint16>(*months) : qint16(0);
            gauge.usesInterval = uses.value_or(PlannedGauge::kNone);
            gauge.measure(today);
            into.push_back(gauge);
        }
    };
    const QString select =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), gaugesTable().table);
    const auto sql = [&](const QString& keys) {
        QStringList conditions;
        if (!where.isEmpty())
            conditions << QStringLiteral("(%1)").arg(where.mid(6));
        if (!keys.isEmpty())
            conditions << keys;
        return QStringLiteral("%1 %2 ORDER BY %3")
            .arg(select, conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(" AND "),
                 kRowKey);
    };

    // Room for every slot of every set taken at once: a list grown as it fills touches and copies about twice its
    // memory, and the first touch of memory costs more than filling it. Room never filled is never touched.
    qint64 sets = 0;
    if (std::optional<QSqlQuery> count =
            runStatement(view.connection(), QStringLiteral("SELECT count(*) FROM %1").arg(gaugesTable().table), {},
                         [](const QSqlError&) {});
        count && count->next())
        sets = std::max<qint64>(0, count->value(0).toLongLong());
    DueList list;
    list.reserve(static_cast<size_t>(sets) * kGaugeSlots);

    // A large register on a file is read in two halves of its sets at once, the later half on a connection of its
    // own in a second thread: reading the rows is most of the time, and a file's connection costs next to nothing.
    // Each half reads its sets as they stand; a set is never split.
    const QString location = view.databaseName();
    std::optional<qint64> middle;
    if (sets >= kSplitReadAt && !HomeFiles::isServerConnection(location)) {
        if (std::optional<QSqlQuery> key =
                runStatement(view.connection(),
                             QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1 OFFSET %3")
                                 .arg(kRowKey, gaugesTable().table)
                                 .arg(sets / 2),
                             {}, [](const QSqlError&) {});
            key && key->next())
            middle = key->value(0).toLongLong();
    }
    DueList later;
    std::optional<Problem> laterFailed;
    std::thread second;
    if (middle) {
        second = std::thread([&] {
            const QString name = newConnectionName("due list");
            if (const Outcome opened = engine.openToRead(name, location); !opened.ok()) {
                laterFailed = opened.problem();
                return;
            }
            {
                const QSqlDatabase db = QSqlDatabase::database(name, false);
                QVariantList bounded = parameters;
                bounded << *middle;
                if (const std::optional<QSqlError> failed =
                        engine.forEachCells(db, sql(QStringLiteral("%1 >= ?").arg(kRowKey)), bounded,
                                            [&](const RowCells& row) { addRow(later, row); }))
                    laterFailed = engine.problem(*failed, location);
            }
            dropConnection(name);
            std::stable_sort(later.begin(), later.end(), inDueOrder);
        });
    }
    QVariantList bounded = parameters;
    if (middle)
        bounded << *middle;
    const std::optional<QSqlError> failed =
        engine.forEachCells(view.connection(), sql(middle ? QStringLiteral("%1 < ?").arg(kRowKey) : QString()), bounded,
                            [&](const RowCells& row) { addRow(list, row); });
    std::stable_sort(list.begin(), list.end(), inDueOrder);
    if (second.joinable())
        second.join();
    if (failed)
        return engineProblem(view, *failed);
    if (laterFailed)
        return *laterFailed;
    if (middle) {
        // The earlier half's gauges go first among equals: stored order is kept.
        const auto half = static_cast<DueList::difference_type>(list.size());
        list.insert(list.end(), later.cbegin(), later.cend());
        std::inplace_merge(list.begin(), list.begin() + half, list.end(), inDueOrder);
    }
    return list;
}

bool inDueOrder(const PlannedGauge& a, const PlannedGauge& b) {
    return a.sortDay < b.sortDay || (a.sortDay == b.sortDay && a.overdue && !b.overdue);
}

qsizetype dueBeforeCount(const DueList& list, const QDate& dueBefore) {
    // Every overdue gauge is due on the day the list was measured on at the latest, ahead of the gauges due that day
    // and not overdue: the overdue ones lead the list, and the rest follow by the day they are due. A gauge due
    // today is not overdue, and counts only when today is before dueBefore.
    const qint64 bound = dueBefore.toJulianDay();
    const auto end = std::partition_point(list.cbegin(), list.cend(), [bound](const PlannedGauge& gauge) {
        return gauge.overdue || gauge.sortDay < bound;
    });
    return end - list.cbegin();
}

Result<QHash<qint64, SetTexts>> readSetTexts(RecordView& view, const QList<qint64>& sets) {
    QHash<qint64, SetTexts> texts;
    if (sets.isEmpty())
        return texts;
    if (!view.isOpen())
        return notOpen(view);
    QStringList columns{kRowKey, gaugesTable().idField};
    for (const char* stem : {"GaugeNo", "Loc"}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            columns << gaugeSlotColumn(stem, slot);
    }
    QStringList marks;
    QVariantList keys;
    for (const qint64 set : sets) {
        marks << QStringLiteral("?");
        keys << set;
    }
    const std::optional<QSqlError> failed = engineFor(view.databaseName())
                                                .forEachRow(
                                                    view.connection(),
                                                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                                        .arg(columns.join(QStringLiteral(", ")), gaugesTable().table,
                                                             kRowKey, marks.join(QStringLiteral(", "))),
                                                    [&texts](const QVariantList& row) {
                                                        SetTexts& set = texts[row.at(0).toLongLong()];
                                                        set.identity = row.at(1).toString();
                                                        for (int slot = 0; slot < kGaugeSlots; ++slot) {
                                                            set.gaugeNo[slot] = row.at(2 + slot).toString();
                                                            set.location[slot] =
                                                                row.at(2 + kGaugeSlots + slot).toString();
                                                        }
                                                    },
                                                    InvalidText::Replaced, keys);
    if (failed)
        return engineProblem(view, *failed);
    return texts;
}

Outcome storeInterval(RecordView& view, qint64 set, const QString& identity, int slot, Interval interval,
                      std::optional<double> value, std::optional<SeenInterval> seen) {
    if (!view.isOpen())
        return notOpen(view);
    const Engine& engine = engineFor(view.databaseName());
    const QSqlDatabase db = view.connection();
    const TableInfo& gauges = gaugesTable();
    const QString column = intervalColumn(interval, slot);
    std::optional<QSqlError> error;
    const auto failed = [&error](const QSqlError& e) { error = e; };
    std::optional<Problem> refused;
    bool historyRefused = false;
    QString storedIdentity;
    // The interval and its history are one transaction; the set is read under the write lock, so what it held
    // before and who holds it cannot change in between.
    const bool stored = inWriteTransaction(
        db, engine,
        [&] {
            QVector<QVariant> before(gauges.columns.size());
            {
                std::optional<QSqlQuery> now = runStatement(
                    db,
                    QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?%6")
                        .arg(kLockField, gauges.idField, column, gauges.table, kRowKey, engine.lockedRead()),
                    {set}, failed);
                if (!now)
                    return false;
                if (!now->next()) {
                    if (now->lastError().isValid()) {
                        error = now->lastError();
                        return false;
                    }
                    refused = rowGone(identity);
                    return true;
                }
                if (const QString lock = now->value(0).toString(); !lock.isEmpty() && lock != view.thisLock()) {
                    refused = heldByOther(lock);
                    return true;
                }
                storedIdentity = now->value(1).toString();
                before[gauges.columnIndex(column)] = now->value(2);
                if (seen && intervalOf(now->value(2), interval == Interval::Months ? kLargestMonths : kLargestUses) !=
                                seen->value) {
                    refused = changedElsewhere(storedIdentity);
                    return true;
                }
            }
            const QVariant after = value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
            const std::optional<QSqlQuery> query =
                runStatement(db,
                             QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4")
                                 .arg(gauges.table, column, kRowKey, engine.lockCondition(LockRule::IfFreeOrHeldBy)),
                             {after, set, nonNullText(view.thisLock())}, failed);
            if (!query)
                return false;
            if (query->numRowsAffected() != 1) {
                refused = heldByOther(view.thisLock());
                return true;
            }
            error = history::write(db, view.thisLock(), gauges.table, storedIdentity,
                                   history::changedFields(gauges, before, {{gauges.columnIndex(column), after}}));
            historyRefused = error.has_value();
            return !error;
        },
        failed);
    if (!stored && historyRefused)
        return historyProblem(*error, view.databaseName(), storedIdentity);
    if (!stored)
        return engineProblem(view, error.value_or(QSqlError()));
    if (refused)
        return *refused;
    return Outcome::success();
}

} // namespace corvane
