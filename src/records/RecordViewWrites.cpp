// SPDX-License-Identifier: MIT
// What the view writes: saves of pending changes, the add, the delete, filled nulls and cleared locks.
#include "records/RecordView.h"

#include "store/Engine.h"
#include "store/Refusals.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace corvane {

// ---- saving ----

bool RecordView::hasPendingChanges() const {
    return m_adding || !m_pending.isEmpty();
}

bool RecordView::save() {
    if (m_adding)
        return insertNew();
    const QMap<QString, history::Moment> changedAt = m_pendingAt;
    QMap<int, QVariant> changes = takePendingChanges();
    const QList<history::PendingUse> uses = std::exchange(m_uses, {});
    // A change with no row to go into (the view at the end) has nowhere to be stored.
    if (changes.empty() || !m_row || !m_open)
        return true;
    // A row without an identity could be neither chosen nor deleted: the stored identity stays, and shows again.
    bool refused = false;
    const int idColumn = m_table.columnIndex(m_table.idField);
    if (const auto id = changes.constFind(idColumn); id != changes.cend() && id->toString().trimmed().isEmpty()) {
        changes.remove(idColumn);
        emit storedShown(idColumn);
        tell(emptyIdentity(identityOf(*m_row)));
        refused = true;
        if (changes.empty())
            return false;
    }

    const Engine& engine = engineFor(m_path);
    QStringList assignments;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        assignments << m_table.columns.at(it.key()).name + QStringLiteral(" = ?");
    QStringList unchanged;
    QVariantList shown;
    for (int column : guardedColumns(changes, uses)) {
        unchanged << engine.nullSafeEqual(m_table.columns.at(column).name);
        shown << m_row->values.at(column);
    }
    // The guards are part of the statement that writes: no other workstation can stamp the row in between, a
    // field another workstation has changed since it was read here is never written over with older news, and a
    // change goes only into the set the user sees (renamed elsewhere, it is another set by what the user sees).
    // The change and its history are one transaction: both are stored, or neither.
    bool written = false;
    const bool stored = inTransaction([&] {
        const std::optional<bool> updated = updateShownRow(assignments, changes.values(), unchanged, shown);
        if (!updated)
            return false;
        written = *updated;
        if (!written)
            return true;
        QVector<QVariant> after = m_row->values;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            after[it.key()] = it.value();
        return keep(identityOf(Row{m_row->key, after}),
                    history::inOrder(history::withUses(history::changedFields(m_table, m_row->values, changes),
                                                       m_row->values, changes, uses),
                                     changedAt));
    });
    if (!stored)
        return false;
    if (written) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            m_row->values[it.key()] = it.value();
        return !refused;
    }
    const Fetched now = fetchKey(m_row->key);
    if (!now.ok)
        return false;
    const Problem why = whyRefused(now.row);
    tell(why);
    // The user goes on from what is stored, never from what was refused.
    if (why.kind == Problem::Kind::Changed)
        standOn(now.row);
    return false;
}

QList<int> RecordView::guardedColumns(const QMap<int, QVariant>& changes,
                                      const QList<history::PendingUse>& uses) const {
    QList<int> columns = changes.keys();
    const auto guard = [&columns](int column) {
        if (column >= 0 && !columns.contains(column))
            columns << column;
    };
    guard(m_table.columnIndex(m_table.idField));
    // A use is kept in the history under the slot's gauge reference: the gauge the user counted it on.
    for (const history::PendingUse& use : uses)
        guard(m_table.columnIndex(gaugeSlotColumn("GaugeNo", use.slot)));
    // A calibration is of the gauge shown in its slot, at the use count shown.
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        if (const int date = m_table.columnIndex(gaugeSlotColumn("CalDate", slot)); date >= 0 && changes.contains(date))
            guard(m_table.columnIndex(gaugeSlotColumn("GaugeNo", slot)));
        if (const int atCal = m_table.columnIndex(gaugeSlotColumn("UseAtCal", slot));
            atCal >= 0 && changes.contains(atCal))
            guard(m_table.columnIndex(gaugeSlotColumn("Use", slot)));
    }
    return columns;
}

std::optional<bool> RecordView::updateShownRow(const QStringList& assignments, const QVariantList& assigned,
                                               const QStringList& guards, const QVariantList& guarded) {
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                      .arg(m_table.table, assignments.join(QStringLiteral(", ")), kRowKey,
                           engineFor(m_path).lockCondition(LockRule::IfFreeOrHeldBy));
    for (const QString& guard : guards)
        sql += QStringLiteral(" AND ") + guard;
    const std::optional<QSqlQuery> query =
        run(sql, assigned + QVariantList{m_row->key, nonNullText(m_thisLock)} + guarded);
    if (!query)
        return std::nullopt;
    return query->numRowsAffected() == 1;
}

bool RecordView::fillNulls(const QStringList& columns, const QVariant& value) {
    if (!m_row || !m_open || m_adding)
        return false;
    QList<int> indexes;
    QStringList assignments;
    for (const QString& column : columns) {
        const int index = m_table.columnIndex(column);
        if (index < 0 || !m_row->values.at(index).isNull())
            continue;
        indexes << index;
        assignments << QStringLiteral("%1 = coalesce(%1, ?)").arg(column);
    }
    if (indexes.isEmpty())
        return true;
    QVariantList values;
    for (int index : indexes)
        values << storedFromValue(index, value);
    const Engine& engine = engineFor(m_path);
    bool written = false;
    const bool stored = inTransaction([&] {
        // The row as it is now, held until the commit: the history names only the nulls this write fills.
        const Fetched before = fetch(QStringLiteral("WHERE %1 = ?%2").arg(kRowKey, engine.lockedRead()), {m_row->key});
        if (!before.ok)
            return false;
        if (!before.row)
            return true;
        const std::optional<bool> updated = updateShownRow(assignments, values, {}, {});
        if (!updated)
            return false;
        written = *updated;
        if (!written)
            return true;
        QMap<int, QVariant> filled;
        for (int i = 0; i < indexes.size(); ++i) {
            if (before.row->values.at(indexes.at(i)).isNull())
                filled.insert(indexes.at(i), values.at(i));
        }
        return keep(identityOf(*before.row), history::changedFields(m_table, before.row->values, filled));
    });
    if (!stored || !written)
        return false;
    // What another workstation stored in those columns meanwhile stays; read back what the row holds now.
    const Fetched now = fetchKey(m_row->key);
    if (!now.row)
        return false;
    for (int index : indexes) {
        m_row->values[index] = now.row->values.at(index);
        if (!isPending(index))
            emit storedShown(index);
    }
    return true;
}

bool RecordView::inTransaction(const std::function<bool()>& work) {
    return inWriteTransaction(connection(), engineFor(m_path), work,
                              [this](const QSqlError& error) { tellEngine(error); });
}

bool RecordView::keep(const QString& identity, const QList<history::Entry>& entries) {
    if (const auto failed = history::write(connection(), m_thisLock, m_table.table, identity, entries, *m_clock)) {
        tell(historyProblem(*failed, m_path, identity));
        return false;
    }
    return true;
}

Problem RecordView::whyRefused(const std::optional<Row>& now) const {
    if (!now)
        return rowGone(identityOf(*m_row));
    const QString holder = now->values.at(m_table.columnIndex(kLockField)).toString();
    if (!holder.isEmpty() && holder != m_thisLock)
        return heldByOther(holder);
    // Named as the user saw it: a set renamed elsewhere is told by the identity it was shown with.
    return changedElsewhere(identityOf(*m_row));
}

QMap<int, QVariant> RecordView::takePendingChanges() {
    m_adding = false;
    m_pendingAt.clear();
    return std::exchange(m_pending, {});
}

bool RecordView::insertNew() {
    const QMap<QString, history::Moment> changedAt = m_pendingAt;
    const QMap<int, QVariant> row = takePendingChanges();
    const QList<history::PendingUse> uses = std::exchange(m_uses, {});
    QStringList columns;
    QVariantList values;
    if (!m_open) {
        emit rowShown();
        return true;
    }
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << m_table.columns.at(it.key()).name;
        values << it.value();
    }
    bool inserted = false;
    QVariant key;
    const bool stored = inTransaction([&] {
        {
            std::optional<QSqlQuery> query = run(engineFor(m_path).insertSql(m_table, columns), values);
            if (!query)
                return false;
            // A server reports the count of a statement that returns rows only once they are read: the key says it.
            key = engineFor(m_path).insertedKey(*query);
            inserted = !key.isNull();
        }
        if (!inserted)
            return true;
        const QVector<QVariant> none(m_table.columns.size());
        QVector<QVariant> added = none;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            added[it.key()] = it.value();
        return keep(identityOf(Row{0, added}),
                    history::inOrder(
                        history::withUses(history::wholeRow(history::Action::Added, m_table, added), none, row, uses),
                        changedAt));
    });
    if (!stored) {
        emit rowShown();
        return false;
    }
    if (inserted)
        return standOnFetched(fetchKey(key.toLongLong()));
    // Nothing inserted: another workstation added the same identity a moment ago. Stand on that row; the lock
    // step that follows decides whether this workstation may have it.
    const int idColumn = m_table.columnIndex(m_table.idField);
    const Engine& engine = engineFor(m_path);
    return standOnFetched(fetch(QStringLiteral("WHERE %1 = %2 %3 LIMIT 1")
                                    .arg(engine.identityKey(m_table.idField), engine.identityParameter(), orderBy()),
                                {row.value(idColumn)}));
}

bool RecordView::Edit() {
    return m_row.has_value() && !m_adding;
}

bool RecordView::Update() {
    if (m_adding)
        return insertNew();
    const bool saved = save();
    if (m_row) {
        // Show what is stored now: a refused change disappears, a date or number shows in its usual form.
        const qint64 key = m_row->key;
        standOnFetched(fetchKey(key));
    }
    return saved;
}

bool RecordView::AddNew() {
    const bool saved = save();
    m_adding = true;
    clearPending();
    emit rowShown();
    return saved;
}

bool RecordView::Delete() {
    if (m_adding) {
        m_adding = false;
        clearPending();
        emit rowShown();
        return false;
    }
    clearPending();
    m_adding = false;
    if (!m_row || !m_open)
        return false;
    bool deleted = false;
    bool renamed = false;
    const Engine& engine = engineFor(m_path);
    const bool stored = inTransaction([&] {
        // The row as it is at the moment it goes, held until the commit: the history keeps all of it.
        const Fetched gone = fetch(QStringLiteral("WHERE %1 = ?%2").arg(kRowKey, engine.lockedRead()), {m_row->key});
        if (!gone.ok)
            return false;
        if (!gone.row)
            return true;
        // The user confirmed deleting the set shown by its identity: renamed elsewhere since, it is another set.
        renamed = identityOf(*gone.row) != identityOf(*m_row);
        if (renamed)
            return true;
        {
            const std::optional<QSqlQuery> query =
                run(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3")
                        .arg(m_table.table, kRowKey, engine.lockCondition(LockRule::IfFreeOrHeldBy)),
                    {m_row->key, nonNullText(m_thisLock)});
            if (!query)
                return false;
            deleted = query->numRowsAffected() == 1;
        }
        return !deleted ||
               keep(identityOf(*gone.row), history::wholeRow(history::Action::Deleted, m_table, gone.row->values));
    });
    if (!stored)
        return false;
    if (renamed) {
        const Fetched now = fetchKey(m_row->key);
        if (!now.ok)
            return false;
        const Problem why = whyRefused(now.row);
        tell(why.kind == Problem::Kind::Changed ? changedBeforeDelete(identityOf(*m_row)) : why);
        standOn(now.row);
        return false;
    }
    if (!deleted) {
        const Fetched now = fetchKey(m_row->key);
        if (!now.ok)
            return false;
        if (now.row) {
            tell(heldByOther(now.row->values.at(m_table.columnIndex(kLockField)).toString()));
            standOn(now.row);
            return false;
        }
        // Deleted by another workstation already: the row is gone either way.
    }
    const std::optional<Row> removed = m_row;
    standOn(std::nullopt);
    m_deletedFrom = removed;
    return true;
}

std::optional<qint64> RecordView::clearAllLocks() {
    const bool saved = save();
    if (!m_open)
        return saved ? std::optional<qint64>(0) : std::nullopt;
    // One transaction for the whole table: one disk flush, not one per row.
    qint64 cleared = 0;
    const bool ok = inWriteTransaction(
        connection(), engineFor(m_path),
        [this, &cleared] {
            const std::optional<QSqlQuery> done =
                run(QStringLiteral("UPDATE %1 SET %2 = '' WHERE %2 <> ''").arg(m_table.table, kLockField));
            if (done)
                cleared = done->numRowsAffected();
            return done.has_value();
        },
        [this](const QSqlError& error) { tellEngine(error); });
    if (!(MoveFirst() && ok && saved))
        return std::nullopt;
    return cleared;
}

} // namespace corvane
