// SPDX-License-Identifier: MIT
#include "records/HistoryQuery.h"

#include "records/RegisterConnection.h"
#include "store/Engine.h"
#include "store/History.h"
#include "store/StoredDate.h"

#include <QSet>

namespace corvane {

namespace {

// Entries read at a time by a read of every entry: few statements, little memory.
constexpr int kStreamRows = 2000;

// The columns a read gives, in this order.
enum EntryColumn {
    // entryOf reads a row by these positions, so they must match what pageSql selects: the row key
    // first, then the history table's columns in their declared order.
    Key,
    Identity,
    At,
    Station,
    Login,
    TableName,
    Action,
    Field,
    OldValue,
    NewValue,
    ClockNo,
    Slot,
    GaugeRef,
};

// A null column value comes back as a default QString; anything else comes back as its text.
QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// Stored moments are ISO text with milliseconds. A parsed one is turned to UTC, and text that does
// not parse stays an invalid QDateTime, which the callers treat as no moment.
QDateTime momentOf(const QString& stored) {
    QDateTime moment = QDateTime::fromString(stored, Qt::ISODateWithMs);
    return moment.isValid() ? moment.toUTC() : moment;
}

// A kept value as its column holds it: a date column's ISO text as a date, a number column's C form as a number.
QVariant storedValue(const QVariant& kept, const QString& table, const QString& field) {
    // Null stays null. A value with no field (an entry about a whole table or row) has no column
    // to follow, so it is given as its text.
    if (kept.isNull() || field.isEmpty())
        return kept.isNull() ? QVariant() : QVariant(kept.toString());
    // Only the Gauges and Jigs tables' columns are known. Any other table name leaves info null,
    // and the value comes back as text.
    const TableInfo* info = table == gaugesTable().table ? &gaugesTable()
                            : table == jigsTable().table ? &jigsTable()
                                                         : nullptr;
    // A field that is not in the table gives -1, and the value falls through to text as well.
    const int column = info ? info->columnIndex(field) : -1;
    const QString text = kept.toString();
    if (column >= 0) {
        // A value that does not parse as its column's kind breaks out and is returned as its text.
        // For example, "12.5" in a Number column becomes 12.5, but "abc" stays the text "abc"
        // rather than turning into zero or an invalid date.
        switch (info->columns.at(column).kind) {
        case ColumnKind::Date:
            if (const QDate date = storeddate::read(text); date.isValid())
                return date;
            break;
        case ColumnKind::Number: {
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (ok)
                return number;
            break;
        }
        case ColumnKind::Text:
        case ColumnKind::Bytes:
            break;
        }
    }
    return text;
}

// The table and field are read before the old and new values because storedValue types both values
// by them.
HistoryEntry entryOf(const QVariantList& row) {
    HistoryEntry entry;
    entry.key = row.at(Key).toLongLong();
    entry.identity = textOf(row.at(Identity));
    entry.at = momentOf(textOf(row.at(At)));
    entry.station = textOf(row.at(Station));
    entry.login = textOf(row.at(Login));
    entry.table = textOf(row.at(TableName));
    entry.action = textOf(row.at(Action));
    entry.field = textOf(row.at(Field));
    entry.oldValue = storedValue(row.at(OldValue), entry.table, entry.field);
    entry.newValue = storedValue(row.at(NewValue), entry.table, entry.field);
    entry.clockNo = textOf(row.at(ClockNo));
    // A null slot becomes 0, which marks an entry with no slot.
    entry.slot = row.at(Slot).isNull() ? 0 : row.at(Slot).toInt();
    entry.gaugeRef = textOf(row.at(GaugeRef));
    return entry;
}

// The moment a change of a calibration date counts from: when it was stored, or the start of the day it set when
// that day was before the day it was stored on (a calibration entered days after it was made).
QDateTime calibratedAt(const QDateTime& stored, const QDate& day) {
    // Suppose an entry was stored at 15:00 on a Thursday. If it names the Monday before, the
    // result is Monday's local midnight; if it names Thursday itself, the result is 15:00
    // Thursday.
    const QDateTime local = stored.toLocalTime();
    if (day.isValid() && day < local.date())
        return day.startOfDay();
    return local;
}

} // namespace

// With no slot holding the reference, earliest stays NotInRegister. A holding slot without a valid
// date returns NoDate at once; otherwise the slots' results are merged.
Result<GaugeCalibration> lastCalibration(const RegisterConnection& connection, const QString& gaugeRef) {
    if (!connection.isOpen())
        return connection.notOpen();
    const Engine& engine = connection.engine();
    const TableInfo& gauges = gaugesTable();
    // The slots that hold the reference: no index serves a reference, so the sets are read once, in one statement.
    QStringList columns{gauges.idField};
    QStringList holds;
    QVariantList references;
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        columns << gaugeSlotColumn("GaugeNo", slot) << gaugeSlotColumn("CalDate", slot);
        holds << gaugeSlotColumn("GaugeNo", slot) + QStringLiteral(" = ?");
        references << gaugeRef;
    }
    struct Held {
        QString identity;
        int slot;
        QString calibrated; // ISO date, or null for none
    };
    QList<Held> held;
    if (const std::optional<QSqlError> failed = engine.forEachRow(
            connection.db(),
            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                .arg(columns.join(QStringLiteral(", ")), gauges.table, holds.join(QStringLiteral(" OR "))),
            [&](const QVariantList& row) {
                // The WHERE only says some slot matched, so each slot is compared again here. A
                // set holding the reference in two slots gives two Held entries.
                for (int slot = 0; slot < kGaugeSlots; ++slot) {
                    if (textOf(row.at(1 + 2 * slot)) == gaugeRef)
                        held << Held{textOf(row.at(0)), slot, textOf(row.at(2 + 2 * slot))};
                }
            },
            InvalidText::Replaced, references))
        return connection.problem(*failed);

    GaugeCalibration earliest;
    for (const Held& slot : std::as_const(held)) {
        // A missing or unreadable date on any holding slot ends the search with NoDate, even when
        // other slots hold dates, so every use counts.
        const QDate stored = storeddate::read(slot.calibrated);
        if (!stored.isValid())
            return GaugeCalibration{GaugeCalibration::Source::NoDate, {}, {}, {}};
        // Without a history stamp, the calibration counts from local midnight of the stored day,
        // and fromDay is that same midnight.
        GaugeCalibration found{GaugeCalibration::Source::CalibrationDate, stored.startOfDay(), {}, stored.startOfDay()};
        // A set with no identity cannot be looked up in the history, so it keeps the
        // CalibrationDate values.
        if (!slot.identity.isEmpty()) {
            // The set's last stored change of the date: the key says which is last, not the workstations' clocks.
            const QString sql =
                QStringLiteral("SELECT %4, At, NewValue FROM %1 WHERE %2 = %3 AND TableName = ? AND Action = ? AND "
                               "Field = ? AND NewValue IS NOT NULL ORDER BY %4 DESC LIMIT 1")
                    .arg(historyTable().table, engine.identityKey(historyTable().idField), engine.identityParameter(),
                         kRowKey);
            // LIMIT 1 means the callback runs at most once. With no matching entry, found keeps
            // its CalibrationDate values and no afterKey.
            if (const std::optional<QSqlError> failed =
                    engine.forEachRow(connection.db(), sql,
                                      [&](const QVariantList& row) {
                                          const QDate day = storeddate::read(textOf(row.at(2)));
                                          const QDateTime at = momentOf(textOf(row.at(1)));
                                          found.source = GaugeCalibration::Source::Stamped;
                                          found.afterKey = row.at(0).toLongLong();
                                          // Take an entry stored Thursday 15:00 naming the Monday
                                          // before: since and fromDay are both Monday 00:00, so
                                          // uses kept from Monday count along with those after the
                                          // key. Naming Thursday instead gives since 15:00
                                          // Thursday and an invalid fromDay, so only uses after
                                          // the key count.
                                          found.since = at.isValid() ? calibratedAt(at, day) : day.startOfDay();
                                          // Entered on a later day than it names: the uses of that day and after count
                                          // too.
                                          found.fromDay = at.isValid() && day.isValid() && day < at.toLocalTime().date()
                                                              ? day.startOfDay()
                                                              : QDateTime();
                                      },
                                      InvalidText::Replaced,
                                      {slot.identity, gauges.table, history::actionCode(history::Action::Changed),
                                       gaugeSlotColumn("CalDate", slot.slot)}))
                return connection.problem(*failed);
        }
        // The first slot's result becomes the base that later slots widen.
        if (earliest.source == GaugeCalibration::Source::NotInRegister) {
            earliest = found;
            continue;
        }
        // Any slot's uses count: the union of what each slot's calibration lets through.
        if (found.since < earliest.since) {
            // The source follows whichever slot gives the earliest since.
            earliest.source = found.source;
            earliest.since = found.since;
        }
        // The smallest afterKey and the earliest fromDay let the most entries through. A slot with
        // no afterKey leaves the other slot's key in place.
        if (found.afterKey && (!earliest.afterKey || *found.afterKey < *earliest.afterKey))
            earliest.afterKey = found.afterKey;
        if (found.fromDay.isValid() && (!earliest.fromDay.isValid() || found.fromDay < earliest.fromDay))
            earliest.fromDay = found.fromDay;
    }
    return earliest;
}

// This reads the newest count*10 entries by key. When those hold fewer than count distinct
// identities, the list comes back shorter. A count of 0 gives LIMIT 0 and an empty list.
Result<QStringList> recentIdentities(const RegisterConnection& connection, int count) {
    if (!connection.isOpen())
        return connection.notOpen();
    // Entries come in groups (a save, an addition), so a few times as many entries as identities are read.
    constexpr int kEntriesPerIdentity = 10;
    QStringList identities;
    QSet<QString> seen;
    if (const std::optional<QSqlError> failed = connection.engine().forEachRow(
            connection.db(),
            // Changed last is stored last: the key, not the workstations' clocks.
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT %4")
                .arg(historyTable().idField, historyTable().table, kRowKey)
                .arg(count * kEntriesPerIdentity),
            [&](const QVariantList& row) {
                const QString identity = textOf(row.at(0));
                // Rows with no identity are passed over, and so is every row after count
                // identities have been found.
                if (identity.isEmpty() || identities.size() >= count)
                    return;
                // The newest spelling is the one kept; older entries whose folded form matches it
                // are dropped.
                if (const QString folded = foldedIdentity(identity); !seen.contains(folded)) {
                    seen.insert(folded);
                    identities << identity;
                }
            }))
        return connection.problem(*failed);
    return identities;
}

// The conditions are built once, in the same order as their parameters. A failed lastCalibration
// lookup fails prepare itself.
Result<HistoryQuery> HistoryQuery::prepare(const RegisterConnection& connection, const HistoryFilter& filter) {
    if (!connection.isOpen())
        return connection.notOpen();
    const Engine& engine = connection.engine();
    HistoryQuery query;
    query.m_filter = filter;
    // Appending each condition together with its value keeps the placeholders and parameters in
    // step.
    const auto condition = [&query](const QString& sql, const QVariant& value) {
        query.m_conditions << sql;
        query.m_parameters << value;
    };
    // Asking for "since last calibration" without a gauge reference is ignored.
    const bool sinceCalibration = filter.sinceLastCalibration && !filter.gaugeRef.isEmpty();
    std::optional<GaugeCalibration> calibration;
    if (sinceCalibration) {
        Result<GaugeCalibration> found = lastCalibration(connection, filter.gaugeRef);
        if (!found.ok())
            return found.problem();
        query.m_calibration = calibration = *found;
    }
    if (!filter.identity.isEmpty())
        condition(QStringLiteral("%1 = %2").arg(engine.identityKey(historyTable().idField), engine.identityParameter()),
                  filter.identity);
    if (!filter.table.isEmpty())
        condition(QStringLiteral("TableName = ?"), filter.table);
    if (!filter.field.isEmpty())
        condition(QStringLiteral("Field = ?"), filter.field);
    if (!filter.clockNo.isEmpty())
        condition(QStringLiteral("ClockNo = ?"), filter.clockNo);
    if (!filter.gaugeRef.isEmpty())
        condition(QStringLiteral("GaugeRef = ?"), filter.gaugeRef);
    // "Since last calibration" counts uses only, so it implies the Action condition too.
    if (filter.usesOnly || sinceCalibration)
        condition(QStringLiteral("Action = ?"), history::actionCode(history::Action::Used));
    // Kept moments are UTC text of one length: compared as text they compare as time.
    if (filter.from.isValid())
        condition(QStringLiteral("At >= ?"), history::keptTime(filter.from));
    // With both limits, an entry passes if it is stored after the key or kept since fromDay, the
    // union. Its two values are appended together in placeholder order. With one limit, that one
    // applies alone; with neither (NotInRegister, NoDate), every use counts.
    if (calibration && calibration->afterKey && calibration->fromDay.isValid()) {
        query.m_conditions << QStringLiteral("(%1 > ? OR At >= ?)").arg(kRowKey);
        query.m_parameters << *calibration->afterKey << history::keptTime(calibration->fromDay);
    } else if (calibration && calibration->afterKey) {
        condition(QStringLiteral("%1 > ?").arg(kRowKey), *calibration->afterKey);
    } else if (calibration && calibration->fromDay.isValid()) {
        condition(QStringLiteral("At >= ?"), history::keptTime(calibration->fromDay));
    }
    if (filter.to.isValid())
        condition(QStringLiteral("At < ?"), history::keptTime(filter.to));
    return query;
}

QString HistoryQuery::pageSql(int rows, bool afterPosition) const {
    // A copy, so that building a page leaves the prepared conditions unchanged.
    QStringList conditions = m_conditions;
    // A row value: the indexes end in (At, RowKey), so the next page starts where the index stands, not after a
    // scan of the pages before it.
    if (afterPosition)
        conditions << QStringLiteral("(At, %1) < (?, ?)").arg(kRowKey);
    const TableInfo& history = historyTable();
    // The row key comes first, then the history columns, matching EntryColumn.
    QStringList columns{kRowKey};
    for (const Column& column : history.columns)
        columns << column.name;
    // An empty condition list gives no WHERE clause at all.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY At DESC, %4 DESC LIMIT %5")
        .arg(columns.join(QStringLiteral(", ")), history.table,
             conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
             kRowKey)
        .arg(rows);
}

QVariantList HistoryQuery::pageParameters(const std::optional<HistoryPosition>& after) const {
    QVariantList parameters = m_parameters;
    // The position's values go last, matching the row-value condition that pageSql appends last.
    if (after)
        parameters << after->at << after->key;
    return parameters;
}

Result<HistoryPage> HistoryQuery::page(const RegisterConnection& connection, int rows,
                                       const std::optional<HistoryPosition>& after) const {
    if (!connection.isOpen())
        return connection.notOpen();
    HistoryPage page;
    page.entries.reserve(rows);
    // One more than asked says whether more follow.
    if (const std::optional<QSqlError> failed = connection.engine().forEachRow(
            connection.db(), pageSql(rows + 1, after.has_value()),
            [&](const QVariantList& row) {
                if (page.entries.size() == rows) {
                    page.more = true;
                    return;
                }
                page.entries << entryOf(row);
                // next keeps At as the stored text, not the parsed moment, so the next page's
                // row-value comparison meets the text exactly as stored.
                page.next = {textOf(row.at(At)), page.entries.last().key};
            },
            InvalidText::Replaced, pageParameters(after)))
        return connection.problem(*failed);
    return page;
}

Outcome HistoryQuery::forEach(const RegisterConnection& connection,
                              const std::function<bool(const HistoryEntry&)>& visit) const {
    // Each page is a separate statement started from the last page's position. A failed page
    // returns its problem after earlier entries were already visited.
    std::optional<HistoryPosition> after;
    for (;;) {
        Result<HistoryPage> read = page(connection, kStreamRows, after);
        if (!read.ok())
            return read.problem();
        for (const HistoryEntry& entry : std::as_const(read->entries)) {
            // visit returning false ends the stream as a success.
            if (!visit(entry))
                return Outcome::success();
        }
        // Only a page that found a row beyond its limit leads to another read.
        if (!read->more)
            return Outcome::success();
        after = read->next;
    }
}

} // namespace corvane
