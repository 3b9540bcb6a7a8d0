// SPDX-License-Identifier: MIT
#include "store/RegisterCopy.h"

#include "store/Engine.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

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

// The writing itself, inside the target's transaction; the failure as the user is told it.
std::optional<QString> writeTables(const QString& to, const QSqlDatabase& target, const RowFeed& feed,
                                   const std::function<void(const QString&, qint64)>& progress) {
    const Engine& toEngine = engineFor(to);
    // Nobody may add a row between the test for an empty target and the commit.
    QSqlDatabase held = target;
    if (auto notHeld = toEngine.holdTables(held, {gaugesTable().table, jigsTable().table}))
        return toEngine.problem(*notHeld, to).text;
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        QSqlQuery count(target);
        if (!count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table->table)) || !count.next())
            return toEngine.problem(count.lastError(), to).text;
        if (const qint64 rows = count.value(0).toLongLong(); rows > 0)
            return tr("The register at %1 already holds %2 rows in its table %3; a register is copied or imported "
                      "only into an empty one. Nothing was written.")
                .arg(shownLocation(to), QString::number(rows), table->table);
        count.finish();

        const int lockColumn = table->columnIndex(kLockField);
        const std::unique_ptr<RowAppender> rows = toEngine.appender(target, *table);
        QVariantList row;
        qint64 copied = 0;
        bool failed = false;
        const std::optional<QString> feedFailed = feed(*table, [&](const QVariantList& values) {
            if (failed)
                return false;
            row = values;
            if (lockColumn >= 0 && lockColumn < row.size())
                row[lockColumn] = QStringLiteral("");
            if (!rows->append(row)) {
                failed = true;
                return false;
            }
            if (++copied % kProgressEvery == 0 && progress)
                progress(table->table, copied);
            return true;
        });
        if (!failed && !rows->finish())
            failed = true;
        if (feedFailed)
            return feedFailed;
        if (failed)
            return toEngine.problem(rows->error(), to).text;
        // The whole table, unless the last word was that already.
        if (progress && (copied == 0 || copied % kProgressEvery != 0))
            progress(table->table, copied);
    }
    return std::nullopt;
}

} // namespace

Outcome writeRegister(const QString& to, const RowFeed& feed,
                      const std::function<void(const QString& table, qint64 rows)>& progress,
                      const std::function<std::optional<QString>()>& beforeCommit) {
    const LocationCheck target = checkLocation(to);
    if (target.kind != Location::Register && target.kind != Location::Missing)
        return Outcome::failure(target.message);
    const bool made = target.kind == Location::Missing;
    if (made) {
        if (const Outcome created = createRegister(to); !created.ok())
            return created;
    }
    std::optional<QString> failed;
    {
        Connection writing("copy-to");
        const Engine& toEngine = engineFor(to);
        if (auto problem = toEngine.open(writing.name(), to)) {
            failed = problem->text;
        } else {
            Transaction transaction(writing.db(), toEngine);
            if (!transaction.active()) {
                failed = toEngine.problem(transaction.error(), to).text;
            } else {
                failed = writeTables(to, writing.db(), feed, progress);
                if (!failed && beforeCommit)
                    failed = beforeCommit();
                if (!failed && !transaction.commit())
                    failed = toEngine.problem(transaction.error(), to).text;
            }
        }
    }
    if (!failed)
        return Outcome::success();
    // A register made for the rows goes again: the target is left as it was.
    if (made)
        engineFor(to).removeNew(to);
    return Outcome::failure(*failed);
}

Outcome copyRegister(const QString& from, const QString& to,
                     const std::function<void(const QString& table, qint64 rows)>& progress) {
    const LocationCheck source = checkLocation(from);
    if (source.kind != Location::Register)
        return Outcome::failure(source.message);
    Connection reading("copy-from");
    const Engine& fromEngine = engineFor(from);
    if (auto problem = fromEngine.open(reading.name(), from))
        return Outcome::failure(problem->text);
    // The source is read as it stood at one moment.
    QSqlDatabase db = reading.db();
    if (auto notRead = fromEngine.beginRead(db))
        return Outcome::failure(fromEngine.problem(*notRead, from).text);
    const Outcome written = writeRegister(
        to,
        [&](const TableInfo& table, const std::function<bool(const QVariantList&)>& put) -> std::optional<QString> {
            bool writing = true;
            const std::optional<QSqlError> readFailed = fromEngine.forEachRow(
                db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(table.columnList(), table.table, kRowKey),
                [&](const QVariantList& values) {
                    if (writing)
                        writing = put(values);
                });
            if (readFailed)
                return fromEngine.problem(*readFailed, from).text;
            return std::nullopt;
        },
        progress);
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    return written;
}

} // namespace corvane
