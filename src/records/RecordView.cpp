// SPDX-License-Identifier: MIT
// The view's connection, its moves and its reads. Its values and pending changes are in RecordViewValues.cpp, its
// saves, deletes and the add in RecordViewWrites.cpp.
#include "records/RecordView.h"

#include "store/Engine.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <utility>

namespace corvane {

// Each view gets its own named connection, so views never share a transaction; the counter is
// atomic, so views built on different threads still get different names (the first is
// "corvane-view-1", the next "corvane-view-2").
RecordView::RecordView(const TableInfo& table, QObject* parent) : QObject(parent), m_table(table) {
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("corvane-view-%1").arg(++counter);
}

RecordView::~RecordView() {
    // Pending changes are stored only while a connection is open; a closed view has nothing to
    // write into.
    if (m_open)
        save();
    closeConnection();
}

std::optional<qint64> RecordView::currentKey() const {
    if (!m_row)
        return std::nullopt;
    return m_row->key;
}

// ---- connection and queries ----

void RecordView::closeConnection() {
    m_open = false;
    // The scope ends the local QSqlDatabase handle before removeDatabase, which Qt expects of a
    // connection it removes.
    if (QSqlDatabase::contains(m_connection)) {
        {
            // False keeps Qt from opening the connection just to close it.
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

RegisterConnection RecordView::registerConnection() const {
    return RegisterConnection(m_connection, m_path, engineFor(m_path), m_thisLock);
}

std::optional<QSqlQuery> RecordView::run(const QString& sql, const QVariantList& values) const {
    return runStatement(connection(), sql, values, [this](const QSqlError& error) { tellEngine(error); });
}

QString RecordView::selectList() const {
    return kRowKey + QStringLiteral(", ") + m_table.columnList();
}

// The surrogate key breaks ties in index order, e.g. between rows without an identity.
QString RecordView::orderBy() const {
    // The identity index holds the surrogate key after the identity, so both orders are index scans.
    if (indexed())
        return QStringLiteral("ORDER BY %1, %2").arg(engineFor(m_path).identityOrder(m_table.idField), kRowKey);
    return QStringLiteral("ORDER BY %1").arg(kRowKey);
}

RecordView::Fetched RecordView::fetch(const QString& tail, const QVariantList& values) const {
    // A closed view reads as an empty table: ok with no row, so a move on it ends at the end
    // without a problem told.
    if (!m_open)
        return {true, std::nullopt};
    std::optional<QSqlQuery> query =
        run(QStringLiteral("SELECT %1 FROM %2 %3").arg(selectList(), m_table.table, tail), values);
    if (!query)
        return {};
    // next() is false both at the end and on a failure; only a valid lastError tells them apart.
    if (!query->next()) {
        if (query->lastError().isValid()) {
            tellEngine(query->lastError());
            return {};
        }
        return {true, std::nullopt};
    }
    Row row;
    // selectList puts the surrogate key first, so column i of the table is value i + 1.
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
    // Even a failed query leaves the view standing on nothing (eof) rather than on the old row.
    standOn(fetched.row);
    return fetched.ok;
}

void RecordView::showStoredLock(qint64 key, const QVariant& lock) {
    // A Lock written into a row the view no longer stands on changes nothing shown.
    if (!m_row || m_row->key != key)
        return;
    m_row->values[m_table.columnIndex(kLockField)] = lock;
    // Pending changes of the row are forgotten here too, since the row is shown afresh.
    clearPending();
    emit rowShown();
}

void RecordView::standOn(std::optional<Row> row) {
    m_row = std::move(row);
    // A new position ends an unfinished AddNew and the position remembered from a Delete.
    m_deletedFrom.reset();
    m_adding = false;
    clearPending();
    emit rowShown();
}

// ---- operations ----

bool RecordView::Refresh() {
    // Saving first means a failed save is told but does not stop the refresh.
    if (m_open)
        save();
    const Engine& engine = engineFor(m_path);
    bool kept = false;
    // The connection is kept only when it is already open on the same location and the engine
    // agrees; otherwise it is closed and opened anew.
    if (m_open && m_openPath == m_path) {
        QSqlDatabase db = connection();
        kept = engine.keepsConnection(db);
    }
    if (!kept)
        closeConnection();
    // The Index is forgotten, so the first row below comes in stored order.
    m_index.clear();
    m_noMatch = false;
    m_adding = false;
    clearPending();
    if (!kept) {
        if (const Outcome opened = engine.openRegister(m_connection, m_path); !opened.ok()) {
            // On a failed open the view has no row and stays closed, so later moves read as an
            // empty table.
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
    m_adding = false;
    clearPending();
    closeConnection();
    m_index.clear();
    m_noMatch = false;
    standOn(std::nullopt);
}

bool RecordView::MoveFirst() {
    // The view moves even when the save failed; the result is true only if both succeeded.
    const bool saved = save();
    return standOnFetched(fetch(orderBy() + QStringLiteral(" LIMIT 1"), {})) && saved;
}

bool RecordView::MoveNext() {
    const bool saved = save();
    // After a Delete m_row is empty, so the walk goes on from the deleted row's place.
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
        // Null identities come first: with rows 3 (null), 5 (null) and 2 ("A"), from 3 the next is
        // 5; from 5 no null row follows, so the first non-null row, 2, is next.
        if (id.isNull()) {
            next = fetch(QStringLiteral("WHERE %1 IS NULL AND %2").arg(field, afterKey), {from->key});
            if (next.ok && !next.row)
                next = fetch(QStringLiteral("WHERE %1 IS NOT NULL %2 LIMIT 1").arg(field, orderBy()), {});
        } else {
            const Engine& engine = engineFor(m_path);
            // Identities are unique, so the first greater identity is the next row, with no tie to
            // break by key.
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
    // Without an Index, Seek finds nothing: NoMatch is set and the view stands at the end.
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
    // A failed query also counts as no match, since it leaves no row.
    m_noMatch = !m_row.has_value();
    return !m_noMatch && saved;
}

bool RecordView::seekKey(qint64 key) {
    // The save's result is ignored: only whether the row still exists is returned.
    save();
    standOnFetched(fetchKey(key));
    return m_row.has_value();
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
    // The walk order need not be the view's own: IdentityIndex and Stored ignore m_index.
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
    // A value counts as read as it is stored when it is null (invalid) or already a QString.
    const auto asRead = [](const QVariant& value) { return !value.isValid() || value.typeId() == QMetaType::QString; };
    QVariantList shown(indexes.size());
    const std::optional<QSqlError> failed = engineFor(m_path).forEachRow(
        connection(),
        QStringLiteral("SELECT %1 FROM %2 %3").arg(names.join(QStringLiteral(", ")), m_table.table, sorted),
        [&](const QVariantList& values) {
            // The engine's list goes to visit untouched only when every asked column is text and
            // every value of this row came back as text or null; otherwise each value is converted
            // into the shared list.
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
    // On a closed view nothing is read; it stands at the end as after a walk, and the save's
    // result is returned.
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
        // Without the read transaction both walks are skipped, since they could see different
        // rows.
        if (notTogether)
            tellEngine(*notTogether);
        bool ok = together &&
                  readRows({m_table.columnIndex(m_table.idField)}, WalkOrder::IdentityIndex,
                           [&identity](const QVariantList& row) { identity(row.first().toString()); }) &&
                  readRows(indexes, WalkOrder::Stored, visit);
        // Commit only when the transaction began; a failed commit fails the whole walk even if
        // both reads succeeded.
        if (together && !db.commit()) {
            tellEngine(db.lastError());
            ok = false;
        }
        return ok;
    });
}

bool RecordView::moveToFirstUnlocked() {
    const bool saved = save();
    // The engine supplies the condition a free row meets, the same rule the lock writer takes a
    // row by, so the row found here is one a take can stamp.
    const QString free = engineFor(m_path).lockCondition(LockRule::OnlyIfFree);
    return standOnFetched(fetch(QStringLiteral("WHERE %1 %2 LIMIT 1").arg(free, orderBy()), {})) && saved;
}

} // namespace corvane
