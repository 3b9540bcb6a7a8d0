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
                                            const std::function<void(const QVariantList&)>& visit) const {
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

std::optional<QSqlError> Engine::beginRead(QSqlDatabase& db) const {
    if (!db.transaction())
        return db.lastError();
    return std::nullopt;
}

std::optional<QSqlError> Engine::holdTables(QSqlDatabase&, const QStringList&) const {
    return std::nullopt;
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
