// SPDX-License-Identifier: MIT
#include "records/DueList.h"

#include "records/RegisterConnection.h"
#include "store/Engine.h"
#include "store/History.h"
#include "store/Refusals.h"
#include "store/Statement.h"

#include <algorithm>
#include <thread>

namespace corvane {

namespace {

// From this many sets a file's due list is read in two halves at once.
constexpr qint64 kSplitReadAt = 20000;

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

// The due list's read of the Gauges table: what it selects and, with a filter, which sets it lists.
struct DueQuery {
    QStringList columns;     // in the order DueRow reads them
    QString listed;          // with a filter, the condition a listed set meets; empty for every set
    QVariantList parameters; // of the columns' and the condition's placeholders, in order

    // The statement for the sets whose key meets keyRange (a condition on the key; empty for every set), in stored
    // order.
    QString sql(const QString& keyRange) const {
        QStringList conditions;
        if (!listed.isEmpty())
            conditions << QStringLiteral("(%1)").arg(listed);
        if (!keyRange.isEmpty())
            conditions << keyRange;
        const QString where =
            conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
            .arg(columns.join(QStringLiteral(", ")), gaugesTable().table, where, kRowKey);
    }
};

// What the read gives for each slot, one column per slot each, in this order after the set's key.
enum class SlotCell { Calibrated, Use, UseAtCalibration, Months, Uses, HasReference };
constexpr int kSlotCells = static_cast<int>(SlotCell::HasReference) + 1;

// One row of the due list's read, its cells by name: the set's key; each slot's plan and whether it has a gauge
// reference; with a filter, whether the set's identity holds the text, then whether each slot's reference or location
// does.
class DueRow {
public:
    DueRow(const RowCells& cells, bool filtered) : m_cells(cells), m_filtered(filtered) {}

    qint64 set() const { return static_cast<qint64>(numberOf(m_cells.number(kKey))); }
    // The slot is one the filter lists: every slot of a set that matches, else those that match themselves.
    bool listed(int slot) const { return !m_filtered || flag(kSetMatch) || flag(kSetMatch + 1 + slot); }
    bool hasReference(int slot) const { return flag(at(SlotCell::HasReference, slot)); }
    qint32 calibratedDay(int slot) const {
        const int cell = at(SlotCell::Calibrated, slot);
        return m_cells.isNull(cell) ? 0 : julianDayOf(m_cells.text(cell));
    }
    double use(int slot) const { return numberOf(m_cells.number(at(SlotCell::Use, slot))); }
    double useAtCalibration(int slot) const {
        const int cell = at(SlotCell::UseAtCalibration, slot);
        return m_cells.isNull(cell) ? PlannedGauge::kNone : numberOf(m_cells.number(cell));
    }
    std::optional<double> months(int slot) const { return interval(at(SlotCell::Months, slot), kLargestMonths); }
    std::optional<double> uses(int slot) const { return interval(at(SlotCell::Uses, slot), kLargestUses); }

private:
    static constexpr int kKey = 0;
    static constexpr int kSetMatch = 1 + kSlotCells * kGaugeSlots;

    static int at(SlotCell cell, int slot) { return 1 + static_cast<int>(cell) * kGaugeSlots + slot; }
    // A flag the query computed: a whole number from a file, a boolean from a server.
    bool flag(int cell) const { return numberOf(m_cells.number(cell)) != 0; }
    std::optional<double> interval(int cell, double largest) const {
        // The text is asked for only when the cell holds no number: most hold one, and a number asked for as text
        // is formatted first.
        const std::optional<double> number = m_cells.number(cell);
        const bool none = m_cells.isNull(cell) || (!number && m_cells.text(cell).trimmed().isEmpty());
        return intervalOf(none, number, largest);
    }

    const RowCells& m_cells;
    bool m_filtered;
};

DueQuery dueQuery(const Engine& engine, const QString& filter) {
    DueQuery query;
    query.columns << kRowKey;
    for (const char* stem : {"CalDate", "Use", kUseAtCal, kIntervalMonths, kIntervalUses}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            query.columns << gaugeSlotColumn(stem, slot);
    }
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        query.columns << QStringLiteral("coalesce(%1, '') <> ''").arg(gaugeSlotColumn("GaugeNo", slot));
    if (filter.isEmpty())
        return query;
    const QString pattern = containsPattern(filter);
    QStringList matches{engine.containsText(gaugesTable().idField)};
    QVariantList patterns{pattern};
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        matches << QStringLiteral("(%1 OR %2)")
                       .arg(engine.containsText(gaugeSlotColumn("GaugeNo", slot)),
                            engine.containsText(gaugeSlotColumn("Loc", slot)));
        patterns << pattern << pattern;
    }
    // Each match is read as a column (which part holds the text) and is part of the condition (some part holds it):
    // the pattern's placeholders come twice.
    query.columns << matches;
    query.listed = matches.join(QStringLiteral(" OR "));
    query.parameters << patterns << patterns;
    return query;
}

// The individual gauges of one row that the list holds, measured on today.
void addGauges(DueList& into, const DueRow& row, const QDate& today) {
    const qint64 set = row.set();
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        if (!row.listed(slot))
            continue;
        const std::optional<double> months = row.months(slot);
        const std::optional<double> uses = row.uses(slot);
        // A slot with no gauge reference and no plan holds no individual gauge.
        if (!row.hasReference(slot) && !months && !uses)
            continue;
        PlannedGauge gauge;
        gauge.set = set;
        gauge.slot = static_cast<std::uint8_t>(slot);
        gauge.calibratedDay = row.calibratedDay(slot);
        gauge.use = row.use(slot);
        gauge.useAtCalibration = row.useAtCalibration(slot);
        gauge.months = months ? static_cast<qint16>(*months) : qint16(0);
        gauge.usesInterval = uses.value_or(PlannedGauge::kNone);
        gauge.measure(today);
        into.push_back(gauge);
    }
}

// One number a statement gives, on the view's connection.
Result<qint64> readNumber(const RegisterConnection& connection, const QString& sql) {
    std::optional<QSqlError> error;
    std::optional<QSqlQuery> query =
        runStatement(connection.db(), sql, {}, [&error](const QSqlError& failed) { error = failed; });
    if (!query)
        return connection.problem(error.value_or(QSqlError()));
    if (!query->next())
        return query->lastError().isValid() ? connection.problem(query->lastError()) : Result<qint64>(qint64(0));
    return query->value(0).toLongLong();
}

Result<qint64> countSets(const RegisterConnection& connection) {
    return readNumber(connection, QStringLiteral("SELECT count(*) FROM %1").arg(gaugesTable().table));
}

// Where a read in two halves splits the sets: the key of the first set of the later half. None when the list is read
// at once: a small register, or one on an engine whose connections cost more than they save.
Result<std::optional<qint64>> splitKey(const RegisterConnection& connection, qint64 sets) {
    if (sets < kSplitReadAt || !connection.engine().connectsCheaply())
        return std::optional<qint64>();
    const Result<qint64> key = readNumber(connection, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1 OFFSET %3")
                                                          .arg(kRowKey, gaugesTable().table)
                                                          .arg(sets / 2));
    if (!key.ok())
        return key.problem();
    return std::optional<qint64>(*key);
}

// Reads the gauges of the sets whose key meets keyRange (bound: its placeholder's value) into a list of its own,
// sorted in the list's order (a stable sort: stored order among equals).
std::optional<QSqlError> readGauges(const Engine& engine, const QSqlDatabase& db, const DueQuery& query,
                                    const QString& keyRange, const std::optional<qint64>& bound, const QDate& today,
                                    DueList& into) {
    QVariantList parameters = query.parameters;
    if (bound)
        parameters << *bound;
    const bool filtered = !query.listed.isEmpty();
    const std::optional<QSqlError> failed =
        engine.forEachCells(db, query.sql(keyRange), parameters,
                            [&](const RowCells& cells) { addGauges(into, DueRow(cells, filtered), today); });
    std::stable_sort(into.begin(), into.end(), inDueOrder);
    return failed;
}

// A large register on a file is read in two halves of its sets at once, the later half on a connection of its own in
// a second thread: reading the rows is most of the time, and a file's connection costs next to nothing. Each half
// reads its sets as they stand; a set is never split.
Outcome readInHalves(const RegisterConnection& connection, const DueQuery& query, qint64 middle, const QDate& today,
                     DueList& list) {
    const Engine& engine = connection.engine();
    const QString location = connection.location();
    DueList later;
    std::optional<Problem> laterFailed;
    std::thread second([&] {
        const QString name = newConnectionName("due list");
        if (const Outcome opened = engine.openToRead(name, location); !opened.ok()) {
            laterFailed = opened.problem();
            return;
        }
        if (const std::optional<QSqlError> failed =
                readGauges(engine, QSqlDatabase::database(name, false), query, QStringLiteral("%1 >= ?").arg(kRowKey),
                           middle, today, later))
            laterFailed = engine.problem(*failed, location);
        dropConnection(name);
    });
    const std::optional<QSqlError> failed =
        readGauges(engine, connection.db(), query, QStringLiteral("%1 < ?").arg(kRowKey), middle, today, list);
    second.join();
    if (failed)
        return connection.problem(*failed);
    if (laterFailed)
        return *laterFailed;
    // The earlier half's gauges go first among equals: stored order is kept.
    const auto half = static_cast<DueList::difference_type>(list.size());
    list.insert(list.end(), later.cbegin(), later.cend());
    std::inplace_merge(list.begin(), list.begin() + half, list.end(), inDueOrder);
    return Outcome::success();
}

} // namespace

Result<DueList> readDueList(const RegisterConnection& connection, const QString& filter, const QDate& today) {
    if (!connection.isOpen())
        return connection.notOpen();
    const DueQuery query = dueQuery(connection.engine(), filter);
    const Result<qint64> sets = countSets(connection);
    if (!sets.ok())
        return sets.problem();
    const Result<std::optional<qint64>> middle = splitKey(connection, *sets);
    if (!middle.ok())
        return middle.problem();
    // Room for every slot of every set taken at once: a list grown as it fills touches and copies about twice its
    // memory, and the first touch of memory costs more than filling it. Room never filled is never touched.
    DueList list;
    list.reserve(static_cast<size_t>(std::max<qint64>(0, *sets)) * kGaugeSlots);
    if (*middle) {
        if (const Outcome read = readInHalves(connection, query, **middle, today, list); !read.ok())
            return read.problem();
        return list;
    }
    if (const std::optional<QSqlError> failed =
            readGauges(connection.engine(), connection.db(), query, QString(), std::nullopt, today, list))
        return connection.problem(*failed);
    return list;
}

Result<QHash<qint64, SetTexts>> readSetTexts(const RegisterConnection& connection, const QList<qint64>& sets) {
    QHash<qint64, SetTexts> texts;
    if (sets.isEmpty())
        return texts;
    if (!connection.isOpen())
        return connection.notOpen();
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
    const auto addSet = [&texts](const QVariantList& row) {
        SetTexts& set = texts[row.at(0).toLongLong()];
        set.identity = row.at(1).toString();
        for (int slot = 0; slot < kGaugeSlots; ++slot) {
            set.gaugeNo[slot] = row.at(2 + slot).toString();
            set.location[slot] = row.at(2 + kGaugeSlots + slot).toString();
        }
    };
    if (const std::optional<QSqlError> failed =
            connection.engine().forEachRow(connection.db(),
                                           QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                               .arg(columns.join(QStringLiteral(", ")), gaugesTable().table, kRowKey,
                                                    marks.join(QStringLiteral(", "))),
                                           addSet, InvalidText::Replaced, keys))
        return connection.problem(*failed);
    return texts;
}

Outcome storeInterval(const RegisterConnection& connection, qint64 set, const QString& identity, int slot,
                      Interval interval, std::optional<double> value, std::optional<SeenInterval> seen) {
    if (!connection.isOpen())
        return connection.notOpen();
    const Engine& engine = connection.engine();
    const QSqlDatabase db = connection.db();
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
                if (const QString lock = now->value(0).toString(); !lock.isEmpty() && lock != connection.thisLock()) {
                    refused = heldByOther(lock);
                    return true;
                }
                storedIdentity = now->value(1).toString();
                before[gauges.columnIndex(column)] = now->value(2);
                if (seen && intervalOf(now->value(2), largestOf(interval)) != seen->value) {
                    refused = changedElsewhere(storedIdentity);
                    return true;
                }
            }
            const QVariant after = value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
            const std::optional<QSqlQuery> query =
                runStatement(db,
                             QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4")
                                 .arg(gauges.table, column, kRowKey, engine.lockCondition(LockRule::IfFreeOrHeldBy)),
                             {after, set, nonNullText(connection.thisLock())}, failed);
            if (!query)
                return false;
            if (query->numRowsAffected() != 1) {
                refused = heldByOther(connection.thisLock());
                return true;
            }
            error = history::write(db, connection.thisLock(), gauges.table, storedIdentity,
                                   history::changedFields(gauges, before, {{gauges.columnIndex(column), after}}));
            historyRefused = error.has_value();
            return !error;
        },
        failed);
    if (!stored && historyRefused)
        return historyProblem(*error, connection.location(), storedIdentity);
    if (!stored)
        return connection.problem(error.value_or(QSqlError()));
    if (refused)
        return *refused;
    return Outcome::success();
}

} // namespace corvane
