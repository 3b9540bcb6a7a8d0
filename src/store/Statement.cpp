// SPDX-License-Identifier: MIT
#include "store/Statement.h"

#include "store/Register.h"
#include "store/SchemaSteps_p.h"

#include <QSqlDatabase>
#include <QSqlError>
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

QString insertRowsSql(const TableInfo& table, int rows, RowKeys keys, const QString& overriding) {
    const bool kept = keys == RowKeys::Kept;
    QStringList marks;
    marks.fill(QStringLiteral("?"), table.columns.size() + (kept ? 1 : 0));
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    all.fill(row, rows);
    const QString columns = kept ? table.columnList() + QStringLiteral(", ") + kRowKey : table.columnList();
    return QStringLiteral("INSERT INTO %1 (%2)%3 VALUES %4")
        .arg(table.table, columns, kept && !overriding.isEmpty() ? QLatin1Char(' ') + overriding : QString(),
             all.join(QStringLiteral(", ")));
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

std::optional<QSqlError> runStepsAfter(QSqlDatabase& db, const std::vector<UpgradeStep>& steps, int current) {
    for (const UpgradeStep& step : steps) {
        if (step.version <= current)
            continue;
        for (const QString& statement : step.statements()) {
            if (auto failure = execSql(db, statement))
                return failure;
        }
    }
    return std::nullopt;
}

} // namespace corvane
