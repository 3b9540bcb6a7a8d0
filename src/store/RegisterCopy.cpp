// SPDX-License-Identifier: MIT
#include "store/RegisterCopy.h"

#include "store/Engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <atomic>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

// Rows per INSERT statement: far fewer round trips to a server, and well inside every engine's limit of values.
constexpr int kRowsPerStatement = 50;
constexpr qint64 kProgressEvery = 10000;

// A connection removed again when it goes.
class Connection {
public:
    explicit Connection(const char* purpose) {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("corvane-copy-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
    }
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    const QString& name() const { return m_name; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

QString insertRows(const TableInfo& table, int rows) {
    QStringList names;
    QStringList marks;
    for (const Column& column : table.columns) {
        names << column.name;
        marks << QStringLiteral("?");
    }
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    all.fill(row, rows);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table.table, names.join(QStringLiteral(", ")), all.join(QStringLiteral(", ")));
}

// The copy itself, inside the target's transaction; the failure as the user is told it.
std::optional<QString> copyTables(const QString& from, const QSqlDatabase& source, const QString& to,
                                  const QSqlDatabase& target,
                                  const std::function<void(const QString&, qint64)>& progress) {
    const Engine& fromEngine = engineFor(from);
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
            return tr("The register at %1 already holds %2 rows in its table %3; a register is copied only into an "
                      "empty one. Nothing was copied.")
                .arg(shownLocation(to), QString::number(rows), table->table);
        count.finish();

        const int lockColumn = table->columnIndex(kLockField);
        QStringList names;
        for (const Column& column : table->columns)
            names << column.name;
        QSqlQuery insert(target);
        QVariantList batch;
        int batched = 0;
        qint64 copied = 0;
        std::optional<QString> failed;
        bool fullPrepared = false;
        const auto flush = [&](int rows) {
            if (rows == 0 || failed) {
                batch.clear();
                return;
            }
            // A full batch keeps its prepared statement; the last, shorter one gets its own.
            QSqlQuery last(target);
            const bool full = rows == kRowsPerStatement;
            QSqlQuery& use = full ? insert : last;
            if ((!full || !fullPrepared) && !use.prepare(insertRows(*table, rows))) {
                failed = toEngine.problem(use.lastError(), to).text;
                return;
            }
            fullPrepared = fullPrepared || full;
            for (const QVariant& value : batch)
                use.addBindValue(value);
            if (!use.exec())
                failed = toEngine.problem(use.lastError(), to).text;
            batch.clear();
        };
        const std::optional<QSqlError> readFailed =
            fromEngine.forEachRow(source,
                                  QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                      .arg(names.join(QStringLiteral(", ")), table->table, kRowKey),
                                  [&](const QVariantList& values) {
                                      if (failed)
                                          return;
                                      for (int i = 0; i < values.size(); ++i)
                                          batch << (i == lockColumn ? QVariant(QStringLiteral("")) : values.at(i));
                                      if (++batched == kRowsPerStatement) {
                                          flush(batched);
                                          batched = 0;
                                      }
                                      if (++copied % kProgressEvery == 0 && progress)
                                          progress(table->table, copied);
                                  });
        flush(batched);
        if (readFailed)
            return fromEngine.problem(*readFailed, from).text;
        if (failed)
            return failed;
        // The whole table, unless the last word was that already.
        if (progress && (copied == 0 || copied % kProgressEvery != 0))
            progress(table->table, copied);
    }
    return std::nullopt;
}

} // namespace

Outcome copyRegister(const QString& from, const QString& to,
                     const std::function<void(const QString& table, qint64 rows)>& progress) {
    const LocationCheck source = checkLocation(from);
    if (source.kind != Location::Register)
        return Outcome::failure(source.message);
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
        Connection reading("from");
        Connection writing("to");
        const Engine& toEngine = engineFor(to);
        if (auto problem = engineFor(from).open(reading.name(), from)) {
            failed = problem->text;
        } else if (auto problem = toEngine.open(writing.name(), to)) {
            failed = problem->text;
        } else {
            // The source is read as it stood at one moment.
            QSqlDatabase source = reading.db();
            if (auto notRead = engineFor(from).beginRead(source))
                failed = engineFor(from).problem(*notRead, from).text;
            Transaction transaction(writing.db(), toEngine);
            if (!failed && !transaction.active()) {
                failed = toEngine.problem(transaction.error(), to).text;
            } else if (!failed) {
                failed = copyTables(from, source, to, writing.db(), progress);
                if (!failed && !transaction.commit())
                    failed = toEngine.problem(transaction.error(), to).text;
            }
            QSqlQuery(source).exec(QStringLiteral("COMMIT"));
        }
    }
    if (!failed)
        return Outcome::success();
    // A register made for the copy goes again: the target is left as it was.
    if (made)
        engineFor(to).removeNew(to);
    return Outcome::failure(*failed);
}

} // namespace corvane
