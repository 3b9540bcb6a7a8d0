// SPDX-License-Identifier: MIT
#include "store/Statement.h"

#include "store/Engine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

namespace corvane {

std::optional<QSqlQuery> runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                      const EngineErrorHandler& failed) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ran = query.prepare(sql);
    if (ran) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran) {
        failed(query.lastError());
        return std::nullopt;
    }
    return query;
}

std::optional<QSqlError> Engine::forEachRow(const QSqlDatabase& db, const QString& sql,
                                            const std::function<void(const QVariantList&)>& visit, InvalidText) const {
    std::optional<QSqlError> error;
    std::optional<QSqlQuery> query = runStatement(db, sql, {}, [&error](const QSqlError& failed) { error = failed; });
    if (!query)
        return error;
    const int columns = query->record().count();
    QVariantList values(columns);
    while (query->next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = query->value(i);
        visit(values);
    }
    if (query->lastError().isValid())
        return query->lastError();
    return std::nullopt;
}

TransactionFill::TransactionFill(const Engine& engine, QString location, QString connection)
    : m_engine(engine), m_location(std::move(location)), m_connection(std::move(connection)) {}

TransactionFill::~TransactionFill() {
    close();
}

QSqlDatabase TransactionFill::db() const {
    return QSqlDatabase::database(m_connection, false);
}

std::optional<QString> TransactionFill::commit() {
    QSqlDatabase connection = db();
    if (auto failure = execSql(connection, QStringLiteral("COMMIT")))
        return m_engine.problem(*failure, m_location).text;
    return std::nullopt;
}

void TransactionFill::close() {
    dropConnection(m_connection);
}

std::optional<QSqlError> Engine::beginRead(QSqlDatabase& db) const {
    if (!db.transaction())
        return db.lastError();
    return std::nullopt;
}

std::optional<QSqlError> Engine::holdTables(QSqlDatabase&, const QStringList&) const {
    return std::nullopt;
}

std::optional<QString> Engine::lineProblem(const QString&) const {
    return std::nullopt;
}

namespace {

// Rows per INSERT statement: far fewer round trips to a server, and well inside every engine's limit of values.
constexpr int kRowsPerStatement = 50;

class BatchedInserts final : public RowAppender {
public:
    BatchedInserts(const QSqlDatabase& db, const TableInfo& table) : m_db(db), m_table(table), m_full(db) {
        m_batch.reserve(kRowsPerStatement * table.columns.size());
    }

    bool append(const QVariantList& values) override {
        if (m_error.isValid())
            return false;
        m_batch << values;
        if (++m_rows == kRowsPerStatement)
            return flush();
        return true;
    }

    bool finish() override { return !m_error.isValid() && flush(); }
    const QSqlError& error() const override { return m_error; }

private:
    bool flush() {
        if (m_rows == 0)
            return true;
        // A full batch keeps its prepared statement; the last, shorter one gets its own.
        QSqlQuery last(m_db);
        const bool full = m_rows == kRowsPerStatement;
        QSqlQuery& use = full ? m_full : last;
        if ((!full || !m_fullPrepared) && !use.prepare(insertRowsSql(m_table, m_rows))) {
            m_error = use.lastError();
            return false;
        }
        m_fullPrepared = m_fullPrepared || full;
        for (const QVariant& value : std::as_const(m_batch))
            use.addBindValue(value);
        if (!use.exec()) {
            m_error = use.lastError();
            return false;
        }
        m_batch.resize(0); // keeps its room for the next batch
        m_rows = 0;
        return true;
    }

    QSqlDatabase m_db;
    const TableInfo& m_table;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QVariantList m_batch;
    int m_rows = 0;
    QSqlError m_error;
};

} // namespace

QString insertRowsSql(const TableInfo& table, int rows) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), table.columns.size());
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    all.fill(row, rows);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table.table, table.columnList(), all.join(QStringLiteral(", ")));
}

std::unique_ptr<RowAppender> Engine::appender(const QSqlDatabase& db, const TableInfo& table) const {
    return std::make_unique<BatchedInserts>(db, table);
}

bool Engine::keepsConnection(QSqlDatabase&) const {
    return false;
}

std::optional<QSqlError> execSql(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ran = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (ran && !values.isEmpty()) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran)
        return query.lastError();
    return std::nullopt;
}

QString newConnectionName(const char* purpose) {
    static std::atomic<int> counter{0};
    return QStringLiteral("corvane-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

void dropConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool inWriteTransaction(const QSqlDatabase& db, const Engine& engine, const std::function<bool()>& work,
                        const EngineErrorHandler& failed) {
    Transaction transaction(db, engine);
    if (!transaction.active()) {
        failed(transaction.error());
        return false;
    }
    if (!work())
        return false;
    if (!transaction.commit()) {
        failed(transaction.error());
        return false;
    }
    return true;
}

} // namespace corvane
