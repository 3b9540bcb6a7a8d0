// SPDX-License-Identifier: MIT
#include "records/RecordView.h"

#include "store/Engine.h"
#include "store/Refusals.h"
#include "store/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <utility>

namespace corvane {

namespace {

// A stored date, "yyyy-MM-dd", read by hand: a walk meets hundreds of thousands, and QDate::fromString is slow.
QDate isoDate(const QString& text) {
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return {};
            parts[part] = parts[part] * 10 + (c - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

bool isNumeric(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

RecordView::RecordView(const TableInfo& table, QObject* parent) : QObject(parent), m_table(table) {
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("corvane-view-%1").arg(++counter);
}

RecordView::~RecordView() {
    if (m_open)
        save();
    closeConnection();
}

// ---- pending changes ----

void RecordView::setPending(int column, const QVariant& value) {
    if (column < 0 || column >= m_table.columns.size()) {
        qWarning("RecordView: table %s has no column %d", qPrintable(m_table.table), column);
        return;
    }
    m_pending.insert(column, storedFromValue(column, value));
    m_pendingAt.insert(m_table.columns.at(column).name, history::momentNow(*m_clock));
}

void RecordView::restorePending(int column, const QVariant& value, const history::Moment& at) {
    setPending(column, value);
    if (column >= 0 && column < m_table.columns.size())
        m_pendingAt.insert(m_table.columns.at(column).name, at);
}

std::optional<history::Moment> RecordView::pendingMoment(int column) const {
    if (column < 0 || column >= m_table.columns.size())
        return std::nullopt;
    const auto at = m_pendingAt.constFind(m_table.columns.at(column).name);
    if (at == m_pendingAt.cend())
        return std::nullopt;
    return *at;
}

void RecordView::dropPending(int column) {
    m_pending.remove(column);
    if (column >= 0 && column < m_table.columns.size())
        m_pendingAt.remove(m_table.columns.at(column).name);
}

void RecordView::countUse(int slot, const QString& clockNo) {
    m_uses.append({slot, clockNo, history::momentNow(*m_clock)});
}

void RecordView::clearPending() {
    m_pending.clear();
    m_pendingAt.clear();
    m_uses.clear();
}

// ---- values ----

QVariant RecordView::storedFromValue(int column, const QVariant& value) const {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (m_table.columns.at(column).kind) {
    case ColumnKind::Text:
        return nonNullText(value.toString());
    case ColumnKind::Date:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(Qt::ISODate);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(Qt::ISODate);
        // A text is a date only in the stored form: what a user types is read by the window, in the user's locale.
        if (const QDate date = QDate::fromString(value.toString(), Qt::ISODate); date.isValid())
            return date.toString(Qt::ISODate);
        return QVariant();
    case ColumnKind::Number: {
        if (isNumeric(value))
            return value.toDouble();
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    }
    return QVariant();
}

QVariant RecordView::valueOf(int column, const QVariant& stored) const {
    if (stored.isNull())
        return QVariant();
    switch (m_table.columns.at(column).kind) {
    case ColumnKind::Text:
        // Walks meet hundreds of thousands: a text as the driver gave it is handed on as it is.
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    case ColumnKind::Date: {
        const QDate date = isoDate(stored.toString());
        return date.isValid() ? QVariant(date) : stored;
    }
    case ColumnKind::Number:
        if (stored.typeId() == QMetaType::Double)
            return stored;
        return isNumeric(stored) ? QVariant(stored.toDouble()) : stored;
    }
    return stored;
}

QVariant RecordView::value(const QString& column) const {
    return value(m_table.columnIndex(column));
}

QVariant RecordView::value(int column) const {
    if (column < 0 || column >= m_table.columns.size() || !m_row)
        return QVariant();
    return valueOf(column, m_row->values.at(column));
}

QString RecordView::identityOf(const Row& row) const {
    return row.values.at(m_table.columnIndex(m_table.idField)).toString();
}

void RecordView::setField(const QString& column, const QVariant& value) {
    const int index = m_table.columnIndex(column);
    if (index < 0) {
        qWarning("RecordView: table %s has no column %s", qPrintable(m_table.table), qPrintable(column));
        return;
    }
    setPending(index, value);
}

QVariant RecordView::valueWithPending(int column) const {
    if (const auto pending = m_pending.constFind(column); pending != m_pending.cend())
        return *pending;
    return value(column);
}

std::optional<qint64> RecordView::currentKey() const {
    if (!m_row)
        return std::nullopt;
    return m_row->key;
}

// ---- connection and queries ----

void RecordView::closeConnection() {
    m_open = false;
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

void RecordView::tell(const Problem& problem) const {
    if (m_tell)
        m_tell(problem);
    else
        qWarning("RecordView: %s", qPrintable(problem.text));
}

void RecordView::tellEngine(const QSqlError& error) const {
    tell(engineFor(m_path).problem(error, m_path));
}

QSqlDatabase RecordView::connection() const {
    return QSqlDatabase::database(m_connection, false);
}

std::optional<QSqlQuery> RecordView::run(const QString& sql, const QVariantList& values) const {
    return runStatement(connection(), sql, values, [this](const QSqlError& error) { tellEngine(error); });
}

QString RecordView::selectList() const {
    return kRowKey + QStringLiteral(", ") + m_table.columnList();
}

QString RecordView::orderBy() const {
    // The identity index holds the surrogate key after the identity, so both orders are index scans.
    if (indexed())
        return QStringLiteral("ORDER BY %1, %2").arg(engineFor(m_path).identityOrder(m_table.idField), kRowKey);
    return QStringLiteral("ORDER BY %1").arg(kRowKey);
}

RecordView::Fetched RecordView::fetch(const QString& tail, const QVariantList& values) const {
    if (!m_open)
        return {true, std::nullopt};
    std::optional<QSqlQuery> query =
        run(QStringLiteral("SELECT %1 FROM %2 %3").arg(selectList(), m_table.table, tail), values);
    if (!query)
        return {};
    if (!query->next()) {
        if (query->lastError().isValid()) {
            tellEngine(query->lastError());
            return {};
        }
        return {true, std::nullopt};
    }
    Row row;
    row.key = query->value(0).toLongLong();
    row.values.reserve(m_table.columns.size());
    for (int i = 0; i < m_table.columns.size(); ++i)
        row.values.append(query->value(i + 1));
    return {true, std::move(row)};
}

RecordView::Fetched RecordView::fetchKey(qint64 key) const {
    return fetch(QStringLiteral("WHERE %1 = ?").arg(kRowKey), {key});
}

bool RecordView::standOnFetched(const Fetched& fetched) {
    standOn(fetched.row);
    return fetched.ok;
}

void RecordView::showStoredLock(qint64 key, const QVariant& lock) {
    if (!m_row || m_row->key != key)
        return;
    m_row->values[m_table.columnIndex(kLockField)] = lock;
    clearPending();
    emit rowShown();
}

void RecordView::standOn(std::optional<Row> row) {
    m_row = std::move(row);
    m_deletedFrom.reset();
    m_mode = EditMode::None;
    clearPending();
    emit rowShown();
}

// ---- saving ----

bool RecordView::hasPendingChanges() const {
    return m_mode == EditMode::Adding || !m_pending.isEmpty();
}

bool RecordView::settle() {
    return save();
}

bool RecordView::save() {
    if (m_mode == EditMode::Adding)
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
    QStringList unchanged;
    QVariantList values = changes.values();
    values << m_row->key << nonNullText(m_thisLock);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        assignments << m_table.columns.at(it.key()).name + QStringLiteral(" = ?");
    for (int column : guardedColumns(changes, uses)) {
        unchanged << engine.nullSafeEqual(m_table.columns.at(column).name);
        values << m_row->values.at(column);
    }
    // The guards are part of the statement that writes: no other workstation can stamp the row in between, a
    // field another workstation has changed since it was read here is never written over with older news, and a
    // change goes only into the set the user sees (renamed elsewhere, it is another set by what the user sees).
    // The change and its history are one transaction: both are stored, or neither.
    bool written = false;
    const bool stored = inTransaction([&] {
        {
            const std::optional<QSqlQuery> query =
                run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4 AND %5")
                        .arg(m_table.table, assignments.join(QStringLiteral(", ")), kRowKey,
                             engine.lockCondition(LockRule::IfFreeOrHeldBy), unchanged.join(QStringLiteral(" AND "))),
                    values);
            if (!query)
                return false;
            written = query->numRowsAffected() == 1;
        }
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

bool RecordView::fillNulls(const QStringList& columns, const QVariant& value) {
    if (!m_row || !m_open || m_mode == EditMode::Adding)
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
    values << m_row->key << nonNullText(m_thisLock);
    const Engine& engine = engineFor(m_path);
    bool written = false;
    const bool stored = inTransaction([&] {
        // The row as it is now, held until the commit: the history names only the nulls this write fills.
        const Fetched before = fetch(QStringLiteral("WHERE %1 = ?%2").arg(kRowKey, engine.lockedRead()), {m_row->key});
        if (!before.ok)
            return false;
        if (!before.row)
            return true;
        {
            const std::optional<QSqlQuery> query =
                run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                        .arg(m_table.table, assignments.join(QStringLiteral(", ")), kRowKey,
                             engine.lockCondition(LockRule::IfFreeOrHeldBy)),
                    values);
            if (!query)
                return false;
            written = query->numRowsAffected() == 1;
        }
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
    m_mode = EditMode::None;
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

// ---- operations ----

bool RecordView::Refresh() {
    if (m_open)
        save();
    const Engine& engine = engineFor(m_path);
    bool kept = false;
    if (m_open && m_openPath == m_path) {
        QSqlDatabase db = connection();
        kept = engine.keepsConnection(db);
    }
    if (!kept)
        closeConnection();
    m_index.clear();
    m_noMatch = false;
    m_mode = EditMode::None;
    clearPending();
    if (!kept) {
        if (const Outcome opened = engine.openRegister(m_connection, m_path); !opened.ok()) {
            standOn(std::nullopt);
            tell(opened.problem());
            return false;
        }
        m_open = true;
        m_openPath = m_path;
    }
    return standOnFetched(fetch(orderBy() + QStringLiteral(" LIMIT 1"), {}));
}

void RecordView::close() {
    m_mode = EditMode::None;
    clearPending();
    closeConnection();
    m_index.clear();
    m_noMatch = false;
    standOn(std::nullopt);
}

bool RecordView::MoveFirst() {
    const bool saved = save();
    return standOnFetched(fetch(orderBy() + QStringLiteral(" LIMIT 1"), {})) && saved;
}

bool RecordView::MoveNext() {
    const bool saved = save();
    const std::optional<Row> from = m_row ? m_row : m_deletedFrom;
    if (!from) {
        standOn(std::nullopt);
        return saved;
    }
    const QString afterKey = QStringLiteral("%1 > ? ORDER BY %1 LIMIT 1").arg(kRowKey);
    Fetched next;
    if (!indexed()) {
        next = fetch(QStringLiteral("WHERE ") + afterKey, {from->key});
    } else {
        // Identities are unique, so the identity alone says where the next row is; rows without an identity come
        // first, in key order among themselves.
        const QVariant id = from->values.at(m_table.columnIndex(m_table.idField));
        const QString& field = m_table.idField;
        if (id.isNull()) {
            next = fetch(QStringLiteral("WHERE %1 IS NULL AND %2").arg(field, afterKey), {from->key});
            if (next.ok && !next.row)
                next = fetch(QStringLiteral("WHERE %1 IS NOT NULL %2 LIMIT 1").arg(field, orderBy()), {});
        } else {
            const Engine& engine = engineFor(m_path);
            next = fetch(QStringLiteral("WHERE %1 > %2 %3 LIMIT 1")
                             .arg(engine.identityKey(field), engine.identityParameter(), orderBy()),
                         {id});
        }
    }
    return standOnFetched(next) && saved;
}

void RecordView::setIndex(const QString& indexName) {
    if (indexName.isEmpty()) {
        m_index.clear();
    } else if (indexName.compare(m_table.indexName, Qt::CaseInsensitive) == 0) {
        m_index = m_table.indexName;
    } else {
        qWarning("RecordView: table %s has no index %s", qPrintable(m_table.table), qPrintable(indexName));
    }
}

bool RecordView::Seek(const QString& key) {
    const bool saved = save();
    if (!indexed()) {
        qWarning("RecordView: Seek on %s without an Index", qPrintable(m_table.table));
        m_noMatch = true;
        standOn(std::nullopt);
        return false;
    }
    // Identities compare ignoring ASCII case, so "g-12" finds "G-12".
    const Engine& engine = engineFor(m_path);
    const Fetched found = fetch(QStringLiteral("WHERE %1 = %2 %3 LIMIT 1")
                                    .arg(engine.identityKey(m_table.idField), engine.identityParameter(), orderBy()),
                                {nonNullText(key)});
    standOnFetched(found);
    m_noMatch = !m_row.has_value();
    return !m_noMatch && saved;
}

bool RecordView::seekKey(qint64 key) {
    save();
    standOnFetched(fetchKey(key));
    return m_row.has_value();
}

bool RecordView::Edit() {
    if (!m_row || m_mode == EditMode::Adding)
        return false;
    m_mode = EditMode::Editing;
    return true;
}

bool RecordView::Update() {
    if (m_mode == EditMode::Adding)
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
    m_mode = EditMode::Adding;
    clearPending();
    emit rowShown();
    return saved;
}

bool RecordView::Delete() {
    if (m_mode == EditMode::Adding) {
        m_mode = EditMode::None;
        clearPending();
        emit rowShown();
        return false;
    }
    clearPending();
    m_mode = EditMode::None;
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

std::optional<QList<int>> RecordView::columnIndexes(const QStringList& columns) const {
    QList<int> indexes;
    for (const QString& column : columns) {
        const int index = m_table.columnIndex(column);
        if (index < 0) {
            qWarning("RecordView: table %s has no column %s", qPrintable(m_table.table), qPrintable(column));
            return std::nullopt;
        }
        indexes << index;
    }
    return indexes;
}

bool RecordView::readRows(const QList<int>& indexes, WalkOrder order,
                          const std::function<void(const QVariantList&)>& visit) {
    QStringList names;
    for (int index : indexes)
        names << m_table.columns.at(index).name;
    QString sorted;
    switch (order) {
    case WalkOrder::Current:
        sorted = orderBy();
        break;
    case WalkOrder::IdentityIndex:
        sorted = QStringLiteral("ORDER BY %1, %2").arg(engineFor(m_path).identityOrder(m_table.idField), kRowKey);
        break;
    case WalkOrder::Stored:
        sorted = QStringLiteral("ORDER BY %1").arg(kRowKey);
        break;
    }
    // Text columns read as texts (or nulls) are handed on as the engine read them, without a copy: most rows of most
    // walks. Otherwise one list serves every row, each value put in its place.
    bool onlyText = true;
    for (int index : indexes)
        onlyText = onlyText && m_table.columns.at(index).kind == ColumnKind::Text;
    const auto asRead = [](const QVariant& value) { return !value.isValid() || value.typeId() == QMetaType::QString; };
    QVariantList shown(indexes.size());
    const std::optional<QSqlError> failed = engineFor(m_path).forEachRow(
        connection(),
        QStringLiteral("SELECT %1 FROM %2 %3").arg(names.join(QStringLiteral(", ")), m_table.table, sorted),
        [&](const QVariantList& values) {
            if (onlyText && std::all_of(values.cbegin(), values.cend(), asRead)) {
                visit(values);
                return;
            }
            for (int i = 0; i < indexes.size(); ++i)
                shown[i] = valueOf(indexes.at(i), values.at(i));
            visit(shown);
        });
    if (failed) {
        tellEngine(*failed);
        return false;
    }
    return true;
}

bool RecordView::walkWith(const QStringList& columns, const std::function<bool(const QList<int>&)>& read) {
    const bool saved = save();
    if (!m_open) {
        standOn(std::nullopt);
        return saved;
    }
    const std::optional<QList<int>> indexes = columnIndexes(columns);
    if (!indexes)
        return false;
    const bool ok = read(*indexes);
    // The view ends at the end, as a MoveFirst/MoveNext walk would leave it.
    standOn(std::nullopt);
    return ok && saved;
}

bool RecordView::walk(const QStringList& columns, const std::function<void(const QVariantList&)>& visit,
                      WalkOrder order) {
    return walkWith(columns, [&](const QList<int>& indexes) { return readRows(indexes, order, visit); });
}

bool RecordView::walkIdentitiesThenRows(const std::function<void(const QString&)>& identity, const QStringList& columns,
                                        const std::function<void(const QVariantList&)>& visit) {
    return walkWith(columns, [&](const QList<int>& indexes) {
        // One read transaction: no other workstation's write can fall between the two walks.
        QSqlDatabase db = connection();
        const std::optional<QSqlError> notTogether = engineFor(m_path).beginRead(db);
        const bool together = !notTogether;
        if (notTogether)
            tellEngine(*notTogether);
        bool ok = together &&
                  readRows({m_table.columnIndex(m_table.idField)}, WalkOrder::IdentityIndex,
                           [&identity](const QVariantList& row) { identity(row.first().toString()); }) &&
                  readRows(indexes, WalkOrder::Stored, visit);
        if (together && !db.commit()) {
            tellEngine(db.lastError());
            ok = false;
        }
        return ok;
    });
}

bool RecordView::moveToFirstUnlocked() {
    const bool saved = save();
    const QString free = engineFor(m_path).lockCondition(LockRule::OnlyIfFree);
    return standOnFetched(fetch(QStringLiteral("WHERE %1 %2 LIMIT 1").arg(free, orderBy()), {})) && saved;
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
