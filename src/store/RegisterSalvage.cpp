// SPDX-License-Identifier: MIT
#include "store/RegisterSalvage.h"

#include "store/History.h"
#include "store/SalvageCutFile_p.h"
#include "store/Statement.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

namespace {

using salvage::CutDamage;
using salvage::CutFile;
using salvage::CutTree;

// Keys are handed out from 1 up. A row with a key below that is no row of the register but what a page reads as
// where the file was cut short and SQLite fills it with zeros.
constexpr qint64 kLowest = 1;
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

SalvageError errorOf(sqlite3* db) {
    return {sqlite3_errcode(db) & 0xff, QString::fromUtf8(sqlite3_errmsg(db))};
}

// Null when the statement cannot be prepared; errorOf(db) then says why.
Statement prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    return Statement(statement);
}

std::optional<SalvageError> exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return errorOf(db);
    return std::nullopt;
}

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString textOf(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::optional<SalvageError> integrityOf(sqlite3* db) {
    Statement check = prepare(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check)
        return errorOf(db);
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
    if (rc != SQLITE_DONE)
        return errorOf(db);
    if (lines != QStringList{QStringLiteral("ok")})
        return SalvageError{SQLITE_CORRUPT, lines.join(QStringLiteral("; "))};
    return std::nullopt;
}

// Copies one table. A scan in stored order stops at the first page it cannot read; what lies beyond is reached
// from the far end and then by scans that start past the damage. The keys the identity index holds tell where
// rows exist, so a damaged stretch is crossed key by key without missing one; where the index cannot be read
// either, the start advances in growing steps and a scan downwards from the next row read picks up what a large
// step went past. Each failing start costs one seek, so a damaged interior page over thousands of keys costs
// thousands of seeks: milliseconds.
class TableCopy {
public:
    TableCopy(sqlite3* from, sqlite3* to, const TableInfo& table, const CutDamage& cut)
        : m_from(from), m_to(to), m_table(table), m_cut(cut) {}

    std::optional<SalvageError> run(SalvagedTable* result);

private:
    enum class Direction { Up, Down };
    struct Run {
        std::optional<qint64> first; // the first and last key read, in the scan's direction
        std::optional<qint64> last;
        bool failed = false; // stopped by a page it could not read
    };

    // A register table's and a calibration record's lost rows are named in the history (by the identity of the set
    // or jig); the history's own, and a record's points, masters, certificate and parts, are only counted.
    bool namesLosses() const {
        return &m_table == &gaugesTable() || &m_table == &jigsTable() || &m_table == &calRecordsTable();
    }
    QStringList columnsOf(sqlite3* db) const;
    void readIndexKeys();
    Run scan(Direction direction, qint64 from, qint64 to);
    void keep(sqlite3_stmt* row, qint64 key);
    void readGap(qint64 from, qint64 to);
    qint64 nextStart(qint64 key, qint64 step, qint64 to) const;
    std::optional<SalvageError> keepSequence();

    sqlite3* m_from;
    sqlite3* m_to;
    const TableInfo& m_table;
    const CutDamage& m_cut;
    Statement m_up;
    Statement m_down;
    Statement m_insert;
    std::vector<qint64> m_indexKeys; // sorted
    // The identity of each key the index holds, for a register table (its losses are named in the history).
    std::unordered_map<qint64, QString> m_indexIdentities;
    int m_identityColumn = -1; // in the insert's values
    QStringList m_refusedIdentities;
    bool m_indexComplete = false;
    std::unordered_set<qint64> m_read;
    std::optional<qint64> m_highestRead;
    qint64 m_recovered = 0;
    qint64 m_refused = 0;
    std::optional<SalvageError> m_writeError; // the new register failed: the whole copy stops
};

QStringList TableCopy::columnsOf(sqlite3* db) const {
    QStringList names;
    Statement info = prepare(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!info)
        return names;
    bindText(info.get(), 1, m_table.table);
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
    return names;
}

void TableCopy::readIndexKeys() {
    // A covering scan of the index reads only the index's own pages.
    // An entry cut short may come back with another row's key, so where one cannot be told no loss is named.
    const bool named = namesLosses() && m_cut.index.keysKnown;
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 INDEXED BY %4")
                            .arg(quoted(kRowKey), named ? quoted(m_table.idField) : QStringLiteral("NULL"),
                                 quoted(m_table.table), quoted(m_table.indexName));
    const auto read = [&](const QString& text) {
        Statement keys = prepare(m_from, text);
        if (!keys)
            return false;
        int rc;
        while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
            if (const qint64 key = sqlite3_column_int64(keys.get(), 0);
                key >= kLowest && !m_cut.index.keys.contains(key)) {
                m_indexKeys.push_back(key);
                if (named)
                    m_indexIdentities[key] = textOf(keys.get(), 1);
            }
        }
        return rc == SQLITE_DONE;
    };
    const bool whole = read(sql);
    m_indexComplete = whole && !m_cut.index.cellsCut;
    if (!whole)
        read(sql + QStringLiteral(" ORDER BY %1 DESC").arg(quoted(m_table.idField))); // the rest, from its far end
    std::sort(m_indexKeys.begin(), m_indexKeys.end());
    m_indexKeys.erase(std::unique(m_indexKeys.begin(), m_indexKeys.end()), m_indexKeys.end());
}

TableCopy::Run TableCopy::scan(Direction direction, qint64 from, qint64 to) {
    sqlite3_stmt* rows = (direction == Direction::Up ? m_up : m_down).get();
    sqlite3_bind_int64(rows, 1, from);
    sqlite3_bind_int64(rows, 2, to);
    Run run;
    int rc;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(rows, 0);
        // A damaged page that still looks like a page can hand out keys out of order: such rows are not taken.
        const bool inOrder =
            key >= from && key <= to && (!run.last || (direction == Direction::Up ? key > *run.last : key < *run.last));
        if (!inOrder)
            continue;
        if (!run.first)
            run.first = key;
        run.last = key;
        keep(rows, key);
        if (m_writeError)
            break;
    }
    run.failed = rc != SQLITE_DONE;
    sqlite3_reset(rows);
    // An I/O error ends the read transaction and gives up the lock with it: take it again.
    if (sqlite3_get_autocommit(m_from))
        exec(m_from, "BEGIN EXCLUSIVE");
    return run;
}

void TableCopy::keep(sqlite3_stmt* row, qint64 key) {
    // Read with zeros for what lies past the end of a file cut short: lost, never kept damaged.
    if (m_cut.rows.keys.contains(key) || !m_read.insert(key).second)
        return;
    m_highestRead = std::max(m_highestRead.value_or(key), key);
    sqlite3_stmt* insert = m_insert.get();
    const int columns = sqlite3_column_count(row);
    for (int i = 0; i < columns; ++i)
        sqlite3_bind_value(insert, i + 1, sqlite3_column_value(row, i));
    const int rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE)
        ++m_recovered;
    else if ((rc & 0xff) == SQLITE_CONSTRAINT) {
        ++m_refused; // the new register does not take it: lost
        if (namesLosses() && m_identityColumn >= 0)
            m_refusedIdentities << textOf(row, m_identityColumn);
    } else
        m_writeError = errorOf(m_to);
    sqlite3_reset(insert);
}

qint64 TableCopy::nextStart(qint64 key, qint64 step, qint64 to) const {
    // Unsigned: the distance between any two keys fits, their difference as a signed number may not.
    const quint64 room = static_cast<quint64>(to) - static_cast<quint64>(key);
    qint64 next = static_cast<quint64>(step) >= room ? to : key + step;
    const auto known = std::upper_bound(m_indexKeys.begin(), m_indexKeys.end(), key);
    if (known != m_indexKeys.end() && *known < next)
        next = *known;
    return next;
}

void TableCopy::readGap(qint64 from, qint64 to) {
    std::vector<std::pair<qint64, qint64>> gaps{{from, to}};
    while (!gaps.empty() && !m_writeError) {
        const auto [low, high] = gaps.back();
        gaps.pop_back();
        qint64 key = low;
        qint64 step = 1;
        // The first start that failed since the last good run (-1: none); a plain number, where an optional trips
        // the compiler's may-be-uninitialized check in optimised builds.
        qint64 firstFailure = -1;
        bool steppedOver = false; // a start went past keys that no start or scan has tried
        for (;;) {
            const Run run = scan(Direction::Up, key, high);
            if (m_writeError)
                return;
            if (run.first) {
                if (firstFailure >= 0 && steppedOver) {
                    const Run back = scan(Direction::Down, firstFailure, *run.first - 1);
                    const qint64 below = back.last ? *back.last - 1 : *run.first - 1;
                    // Stopped by damage again: there may be sound pages further down that no start has hit.
                    if (back.failed && firstFailure < below)
                        gaps.push_back({firstFailure + 1, below});
                }
                firstFailure = -1;
                steppedOver = false;
                step = 1;
                if (!run.failed || *run.last >= high)
                    break;
                key = *run.last + 1;
                continue;
            }
            if (!run.failed || key >= high)
                break;
            if (firstFailure < 0)
                firstFailure = key;
            const qint64 next = nextStart(key, step, high);
            steppedOver = steppedOver || (!m_indexComplete && next > key + 1);
            if (step < (qint64{1} << 61))
                step *= 2;
            key = next;
        }
    }
}

// Keys are never handed out twice: the new register's sequence starts no lower than the damaged one's, nor below
// any key the damaged file still shows.
std::optional<SalvageError> TableCopy::keepSequence() {
    std::optional<qint64> highest = m_highestRead;
    if (!m_indexKeys.empty())
        highest = std::max(highest.value_or(m_indexKeys.back()), m_indexKeys.back());
    if (Statement stored = prepare(m_from, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"))) {
        bindText(stored.get(), 1, m_table.table);
        while (sqlite3_step(stored.get()) == SQLITE_ROW) {
            const qint64 seq = sqlite3_column_int64(stored.get(), 0);
            highest = std::max(highest.value_or(seq), seq);
        }
    }
    if (!highest)
        return std::nullopt;
    for (const QString& sql : {QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2"),
                               QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                                              "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)")}) {
        Statement write = prepare(m_to, sql);
        if (!write)
            return errorOf(m_to);
        bindText(write.get(), 1, m_table.table);
        sqlite3_bind_int64(write.get(), 2, *highest);
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            return errorOf(m_to);
    }
    return std::nullopt;
}

std::optional<SalvageError> TableCopy::run(SalvagedTable* result) {
    result->table = &m_table;
    const QStringList target = columnsOf(m_to);
    if (target.isEmpty())
        return SalvageError{SQLITE_ERROR, QStringLiteral("no table %1 in the new register").arg(m_table.table)};
    // Columns by name, so a register of an older schema version gives what it has.
    const QStringList source = columnsOf(m_from);
    QStringList columns{quoted(kRowKey)};
    for (const QString& column : target) {
        if (column.compare(kRowKey, Qt::CaseInsensitive) != 0 && source.contains(column, Qt::CaseInsensitive)) {
            if (column.compare(m_table.idField, Qt::CaseInsensitive) == 0)
                m_identityColumn = int(columns.size());
            columns << quoted(column);
        }
    }
    const QString list = columns.join(QStringLiteral(", "));
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    m_insert = prepare(m_to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(quoted(m_table.table), list, marks.join(QStringLiteral(", "))));
    if (!m_insert)
        return errorOf(m_to);
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ?1 AND ?2 ORDER BY %3")
                               .arg(list, quoted(m_table.table), quoted(kRowKey));
    m_up = prepare(m_from, select);
    m_down = prepare(m_from, select + QStringLiteral(" DESC"));
    if (!m_up || !m_down)
        return std::nullopt; // the table is not in the damaged file's schema: nothing of it can be read

    readIndexKeys();
    const Run up = scan(Direction::Up, kLowest, kHighest);
    // Rows on a page cut short that read with key 0, or not at all, are not seen by any scan.
    const bool whole = !up.failed && !m_cut.rows.cellsCut;
    if (up.failed && !m_writeError && up.last != kHighest) {
        const qint64 from = up.last ? *up.last + 1 : kLowest;
        const Run down = scan(Direction::Down, from, kHighest);
        if (down.failed && !m_writeError && down.last != from)
            readGap(from, down.last ? *down.last - 1 : kHighest);
    }
    if (m_writeError)
        return m_writeError;
    if (auto failure = keepSequence())
        return failure;

    result->recovered = m_recovered;
    result->lostIdentities = m_refusedIdentities;
    for (const qint64 key : m_indexKeys) {
        if (const auto named = m_indexIdentities.find(key); named != m_indexIdentities.end() && !m_read.contains(key))
            result->lostIdentities << named->second;
    }
    if (m_indexComplete) {
        const auto unread =
            std::count_if(m_indexKeys.begin(), m_indexKeys.end(), [&](qint64 key) { return !m_read.contains(key); });
        result->lost = static_cast<qint64>(unread) + m_refused;
    } else if (whole) {
        result->lost = m_refused;
    }
    return std::nullopt;
}

// The page at the root of a table's or index's tree; 0 where the schema has no such one.
qint64 rootPage(sqlite3* db, const QString& type, const QString& name) {
    Statement root =
        prepare(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE"));
    if (!root)
        return 0;
    bindText(root.get(), 1, type);
    bindText(root.get(), 2, name);
    return sqlite3_step(root.get()) == SQLITE_ROW ? sqlite3_column_int64(root.get(), 0) : 0;
}

} // namespace

// Each known lost row of a register table becomes a history entry in the new register, after the history read
// back from the damaged one.
static std::optional<SalvageError> keepLosses(sqlite3* to, const QList<SalvagedTable>& salvaged,
                                              const QString& station) {
    Statement insert = prepare(to, insertRowsSql(historyTable(), 1));
    if (!insert)
        return errorOf(to);
    history::Entry lost;
    lost.action = history::Action::Lost;
    for (const SalvagedTable& table : salvaged) {
        for (const QString& identity : table.lostIdentities) {
            const QList<QVariantList> rows = history::rows(station, table.table->table, identity, {lost});
            for (const QVariantList& row : rows) {
                for (int i = 0; i < row.size(); ++i) {
                    const QVariant& value = row.at(i);
                    if (value.isNull())
                        sqlite3_bind_null(insert.get(), i + 1);
                    else if (value.typeId() == QMetaType::Int)
                        sqlite3_bind_int64(insert.get(), i + 1, value.toLongLong());
                    else
                        bindText(insert.get(), i + 1, value.toString());
                }
                if (sqlite3_step(insert.get()) != SQLITE_DONE)
                    return errorOf(to);
                sqlite3_reset(insert.get());
            }
        }
    }
    return std::nullopt;
}

RegisterSalvage::RegisterSalvage(QString location) : m_location(std::move(location)) {}

RegisterSalvage::~RegisterSalvage() {
    release();
}

std::optional<SalvageError> RegisterSalvage::lock() {
    release();
    if (sqlite3_open_v2(m_location.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const SalvageError error = errorOf(m_db);
        release();
        return error;
    }
    sqlite3_busy_timeout(m_db, static_cast<int>(busyTimeout().count()));
    // writable_schema: otherwise a file shorter than its header says is refused as a whole; with it, only the
    // missing pages fail. The exclusive lock comes with a write transaction, and on such a file SQLite corrects the
    // page count in its header as that transaction begins: the journal stays in memory and no page is spilled, so
    // the correction never reaches the file and the rollback at the end leaves the file as it was.
    for (const char* sql : {"PRAGMA writable_schema = ON", "PRAGMA journal_mode = MEMORY", "PRAGMA cache_spill = OFF",
                            "BEGIN EXCLUSIVE"}) {
        if (auto failure = exec(m_db, sql)) {
            release();
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<SalvageError> RegisterSalvage::copyInto(const QString& target, const QList<const TableInfo*>& tables,
                                                      const QString& station, QList<SalvagedTable>* salvaged) {
    if (!m_db)
        return SalvageError{SQLITE_MISUSE, QStringLiteral("the damaged register is not open")};
    {
        // Without the list of tables nothing can be found.
        Statement schema = prepare(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!schema || sqlite3_step(schema.get()) != SQLITE_ROW)
            return errorOf(m_db);
    }
    sqlite3* to = nullptr;
    std::optional<SalvageError> failure;
    if (sqlite3_open_v2(target.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        failure = errorOf(to);
    if (!failure)
        failure = exec(to, "BEGIN IMMEDIATE");
    const CutFile file(m_location);
    for (const TableInfo* table : tables) {
        if (failure)
            break;
        const CutDamage cut{file.walk(rootPage(m_db, QStringLiteral("table"), table->table), true),
                            file.walk(rootPage(m_db, QStringLiteral("index"), table->indexName), false)};
        SalvagedTable result;
        failure = TableCopy(m_db, to, *table, cut).run(&result);
        salvaged->append(result);
    }
    if (!failure)
        failure = keepLosses(to, *salvaged, station);
    if (!failure)
        failure = exec(to, "COMMIT");
    if (!failure)
        failure = integrityOf(to);
    if (failure && to && !sqlite3_get_autocommit(to))
        exec(to, "ROLLBACK");
    sqlite3_close_v2(to);
    return failure;
}

void RegisterSalvage::release() {
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        exec(m_db, "ROLLBACK");
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

} // namespace corvane
