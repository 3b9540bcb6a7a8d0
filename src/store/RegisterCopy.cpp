// SPDX-License-Identifier: MIT
#include "store/RegisterCopy.h"

#include "store/Engine.h"
#include "store/Statement.h"
#include "store/StoredDate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

constexpr qint64 kProgressEvery = 10000;

// A connection removed again when it goes.
class Connection {
public:
    explicit Connection(const char* purpose) : m_name(newConnectionName(purpose)) {}
    ~Connection() { dropConnection(m_name); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    const QString& name() const { return m_name; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Every table a register holds, in the order a copy writes them: a calibration record after the set it names, a
// record's rows after it.
QList<const TableInfo*> writtenTables() {
    return QList<const TableInfo*>{&gaugesTable(), &jigsTable(), &historyTable()} + calibrationTables();
}

// The rows feed gives for one table, into the target's transaction; the rows already there refuse it.
Outcome writeTable(const QString& to, const QSqlDatabase& target, const TableInfo& table, const RowFeed& feed,
                   const std::function<void(const QString&, qint64)>& progress) {
    const Engine& toEngine = engineFor(to);
    QSqlQuery count(target);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table.table)) || !count.next())
        return toEngine.problem(count.lastError(), to);
    if (const qint64 rows = count.value(0).toLongLong(); rows > 0)
        return Outcome::failure(tr("The register at %1 already holds %2 in its table %3; a register is copied "
                                   "or imported only into an empty one. Nothing was written.")
                                    .arg(shownLocation(to), rowCount(rows), table.table));
    count.finish();

    const int lockColumn = table.columnIndex(kLockField);
    // Made at the first row, which says whether the rows come with their keys.
    std::unique_ptr<RowAppender> rows;
    QVariantList row;
    qint64 copied = 0;
    bool failed = false;
    const Outcome fed = feed(table, [&](const QVariantList& values) {
        if (failed)
            return false;
        if (!rows)
            rows = toEngine.appender(target, table,
                                     values.size() > table.columns.size() ? RowKeys::Kept : RowKeys::Generated);
        row = values;
        if (lockColumn >= 0 && lockColumn < row.size())
            row[lockColumn] = QStringLiteral("");
        if (!rows->append(row)) {
            failed = true;
            return false;
        }
        if (++copied % kProgressEvery == 0 && progress)
            progress(table.table, copied);
        return true;
    });
    if (!failed && rows && !rows->finish())
        failed = true;
    if (!fed.ok())
        return fed;
    if (failed)
        return toEngine.problem(rows->error(), to);
    // The whole table, unless the last word was that already.
    if (progress && (copied == 0 || copied % kProgressEvery != 0))
        progress(table.table, copied);
    return Outcome::success();
}

// The writing itself, inside the target's transaction.
Outcome writeTables(const QString& to, const QSqlDatabase& target, const RowFeed& feed,
                    const std::function<void(const QString&, qint64)>& progress) {
    const Engine& toEngine = engineFor(to);
    // Nobody may add a row between the test for an empty target and the commit.
    QSqlDatabase held = target;
    QStringList names;
    for (const TableInfo* table : writtenTables())
        names << table->table;
    if (auto notHeld = toEngine.holdTables(held, names))
        return toEngine.problem(*notHeld, to);
    for (const TableInfo* table : writtenTables()) {
        if (Outcome written = writeTable(to, target, *table, feed, progress); !written.ok())
            return written;
    }
    return Outcome::success();
}

// Text in the form both engines' date columns take, with a month and day that could be one: "2026-13-01" is a
// wrong day, "2026-20-01" no date at all.
bool isDateForm(const QString& text) {
    const std::optional<storeddate::Parts> parts = storeddate::partsOf(text);
    return parts && parts->month < 20 && parts->day < 40;
}

// The form a History time is kept in (UTC with milliseconds), in which it sorts as time does, of a real moment.
bool isKeptTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$"));
    return form.match(text).hasMatch() && QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
}

QString kindName(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text:
        return tr("a text");
    case ColumnKind::Date:
        return tr("a date");
    case ColumnKind::Number:
        return tr("a number");
    case ColumnKind::Bytes:
        return tr("bytes");
    }
    return {};
}

// What a column holds beyond its kind, where the register's own rules (or a server's column type) say more.
enum class Holds {
    AnyOfItsKind,
    KeptTime,    // History.At: a time as the history keeps it, never a number or other text
    WholeNumber, // History.Slot: a whole number a server's integer column holds
};

Holds holdsOf(const TableInfo& table, const Column& column) {
    if (&table != &historyTable())
        return Holds::AnyOfItsKind;
    if (column.name == QLatin1String("At"))
        return Holds::KeptTime;
    if (column.name == QLatin1String("Slot"))
        return Holds::WholeNumber;
    return Holds::AnyOfItsKind;
}

constexpr double kLeastWhole = std::numeric_limits<qint32>::min();
constexpr double kMostWhole = std::numeric_limits<qint32>::max();

// Why no register can hold value in the column of table as it is, or nothing when one can: a register's text column
// holds valid text without NUL characters, its date column the ISO date of a real day, its number column a number; a
// History time is kept as such, and a History slot is a whole number within a server's integer column (which refuses
// more and rounds a fraction). Text lengths are the windows' limits, not the store's: both engines hold longer texts,
// and a copy keeps them.
std::optional<QString> unfit(const TableInfo& table, const Column& column, const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    const Holds holds = holdsOf(table, column);
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        if (column.kind == ColumnKind::Bytes)
            return std::nullopt;
        return column.kind == ColumnKind::Text ? tr("it holds bytes that are not valid text (UTF-8)")
                                               : tr("it holds binary data, not %1").arg(kindName(column.kind));
    case QMetaType::QString: {
        const QString text = value.toString();
        if (column.kind == ColumnKind::Number)
            return tr("it holds the text \"%1\", not a number").arg(text.left(40));
        // A certificate's bytes are copied as they are, never as a text that another engine might recode.
        if (column.kind == ColumnKind::Bytes)
            return tr("it holds the text \"%1\", not bytes").arg(text.left(40));
        if (text.contains(QChar(0)))
            return tr("it holds a NUL character");
        if (column.kind == ColumnKind::Date && !isDateForm(text))
            return tr("it holds the text \"%1\", not a date").arg(text.left(40));
        if (column.kind == ColumnKind::Date && !storeddate::read(text).isValid())
            return tr("it holds \"%1\", which is no day of the calendar").arg(text);
        if (holds == Holds::KeptTime && !isKeptTime(text))
            return tr("it holds the text \"%1\", not a time as the history keeps it (UTC, such as "
                      "\"2026-12-14T10:33:56.123Z\")")
                .arg(text.left(40));
        return std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        if (column.kind == ColumnKind::Date || column.kind == ColumnKind::Bytes)
            return tr("it holds the number %1, not %2").arg(value.toString(), kindName(column.kind));
        if (holds == Holds::KeptTime)
            return tr("it holds the number %1, not a time").arg(value.toString());
        const double number = value.toDouble();
        if (holds == Holds::WholeNumber &&
            (number != std::trunc(number) || number < kLeastWhole || number > kMostWhole))
            return tr("it holds the number %1, not a whole number from %2 to %3")
                .arg(value.toString(), QString::number(qint64(kLeastWhole)), QString::number(qint64(kMostWhole)));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Why no register can hold the row of table as it is, naming the row and the column, or nothing when one can.
std::optional<QString> unfitRow(const QString& from, const TableInfo& table, const QVariantList& row) {
    for (int i = 0; i < row.size() && i < table.columns.size(); ++i) {
        if (const auto why = unfit(table, table.columns.at(i), row.at(i)))
            return tr("The register at %1 holds a value no register takes, in the row %2 \"%3\" of its table %4, "
                      "column %5: %6. Nothing was copied; correct the value in that row and copy again.")
                .arg(shownLocation(from), table.idField, row.value(table.columnIndex(table.idField)).toString(),
                     table.table, table.columns.at(i).name, *why);
    }
    return std::nullopt;
}

// Rows read at a time from a table that holds bytes: a certificate's parts are up to kCertificatePart each, and
// neither engine's reader may hold the whole table.
constexpr int kRowsOfBytesRead = 4;

// The rows of table in the source open on db (of schema version), each with its key after its values, handed to
// put in stored order.
Outcome feedTable(const QString& from, const QSqlDatabase& db, int version, const TableInfo& table,
                  const std::function<bool(const QVariantList&)>& put) {
    const Engine& fromEngine = engineFor(from);
    // The source's columns among the table's, and where each goes in a row.
    QStringList names;
    QList<int> places;
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns.at(i).since <= version) {
            names << table.columns.at(i).name;
            places << i;
        }
    }
    // A table comes with its first column: without it, the source has no such table.
    if (places.isEmpty() || places.constFirst() != 0)
        return Outcome::success();
    names << kRowKey;
    const bool paged = table.holdsBytes();
    const QString select = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5")
                               .arg(names.join(QStringLiteral(", ")), table.table,
                                    paged ? QStringLiteral(" WHERE %1 > ?").arg(kRowKey) : QString(), kRowKey,
                                    paged ? QStringLiteral(" LIMIT %1").arg(kRowsOfBytesRead) : QString());
    bool writing = true;
    std::optional<QString> refused;
    QVariantList row(table.columns.size() + 1);
    qint64 after = std::numeric_limits<qint64>::min();
    int read = 0;
    const auto visit = [&](const QVariantList& values) {
        ++read;
        if (!writing)
            return;
        for (int i = 0; i < places.size() && i < values.size(); ++i)
            row[places.at(i)] = values.at(i);
        const QVariant& key = values.at(places.size());
        row.back() = key;
        after = key.toLongLong();
        refused = unfitRow(from, table, row);
        writing = !refused && put(row);
    };
    std::optional<QSqlError> readFailed;
    do {
        read = 0;
        readFailed = fromEngine.forEachRow(db, select, visit, InvalidText::AsBytes,
                                           paged ? QVariantList{after} : QVariantList{});
    } while (paged && !readFailed && writing && read == kRowsOfBytesRead);
    if (readFailed)
        return fromEngine.problem(*readFailed, from);
    if (refused)
        return Outcome::failure(*refused);
    return Outcome::success();
}

} // namespace

QString rowCount(qint64 rows) {
    return rows == 1 ? tr("1 row") : tr("%1 rows").arg(rows);
}

Outcome writeRegister(const QString& to, const RowFeed& feed,
                      const std::function<void(const QString& table, qint64 rows)>& progress,
                      const std::function<Outcome(const QSqlDatabase&)>& beforeCommit, FillTarget target) {
    Result<std::unique_ptr<RegisterFill>> fill = engineFor(to).beginFill(to, target);
    if (!fill.ok())
        return fill.problem();
    Outcome written = writeTables(to, (*fill)->db(), feed, progress);
    if (written.ok() && beforeCommit)
        written = beforeCommit((*fill)->db());
    if (written.ok())
        written = (*fill)->commit();
    // Unless committed, the fill rolls back and removes what it made, and nothing else.
    fill->reset();
    return written;
}

Outcome copyRegister(const QString& from, const QString& to,
                     const std::function<void(const QString& table, qint64 rows)>& progress) {
    Connection reading("copy-from");
    const Engine& fromEngine = engineFor(from);
    if (Outcome opened = fromEngine.openToRead(reading.name(), from); !opened.ok())
        return opened;
    // The source is read as it stood at one moment.
    QSqlDatabase db = reading.db();
    if (auto notRead = fromEngine.beginRead(db))
        return fromEngine.problem(*notRead, from);
    // An older register is read as that version made it: the columns and tables a later version added are read as
    // empty (their values null, no history), and the target gets them as every register of this version has them.
    const Result<int> version = fromEngine.schemaVersion(db, from);
    if (!version.ok())
        return version.problem();
    const Outcome written = writeRegister(
        to,
        [&](const TableInfo& table, const std::function<bool(const QVariantList&)>& put) {
            return feedTable(from, db, *version, table, put);
        },
        progress);
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    return written;
}

} // namespace corvane
