// SPDX-License-Identifier: MIT
#include "store/Statement.h"

#include "store/Register.h"
#include "store/SchemaSteps_p.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <atomic>

namespace corvane {

// Prepares sql, then binds values positionally in list order and runs it; when the prepare fails,
// binding and exec are skipped and that error is the one passed on. On failure, failed receives
// the query's lastError and the caller gets nothing; on success the query is returned before its
// first row, forward only, so results are read once in order.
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

// Builds the placeholders from the column count, plus one when keys are Kept. For example, with 3
// columns, 2 rows and Kept, the statement is "INSERT INTO T (a, b, c, <kRowKey>) <overriding>
// VALUES (?, ?, ?, ?), (?, ?, ?, ?)". With Generated keys, overriding is dropped even when it is
// given.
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

// Without values the statement runs directly through exec(sql), with no prepare step. With values
// it is prepared and the values are bound in order. Either path reports the query's lastError when
// it fails.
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

// The counter is atomic and counts from 1, so connections opened on different threads still get
// different names. The first one for "copy" is "corvane-copy-1".
QString newConnectionName(const char* purpose) {
    static std::atomic<int> counter{0};
    return QStringLiteral("corvane-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

// The handle lives in its own scope so that it is destroyed before removeDatabase runs, since Qt
// warns when a connection is removed while a handle still refers to it. Passing false looks the
// connection up without opening it.
void dropConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Runs every step whose version is above current, in vector order, and stops at the first failing
// statement. For example, with current 3 only steps 4 and 5 run. Statements that ran before a
// failure are not undone here; upgrade in SqliteSchema.cpp runs this inside a transaction.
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

QStringList calibrationRecordsStatements(const QString& rowKeyDefinition,
                                         const std::function<QString(const Column&)>& columnDefinition,
                                         const std::function<QString(const QString&)>& referenceKey) {
    // The indexes serve a gauge's records newest first, a record's points, masters and parts in order, "calibrated
    // with this gauge", one supersession per record, one certificate per record, and the lookup of a gauge by its
    // reference in any slot (a master, a scan), ignoring ASCII letter case as identities do.
    QStringList statements;
    // Each calibration table gets the row key first, defined as the engine asks, followed by each
    // column as columnDefinition writes it, in the table's column order.
    for (const TableInfo* table : calibrationTables()) {
        QStringList columns;
        columns << QString(kRowKey + QLatin1Char(' ') + rowKeyDefinition);
        for (const Column& column : table->columns)
            columns << columnDefinition(column);
        statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table->table, columns.join(QStringLiteral(", ")));
    }
    // The row key ends CalRecordsGauge so that a gauge slot's records come back in key order. The
    // partial unique index allows any number of records with no Supersedes but only one record
    // superseding a given record.
    statements << QStringLiteral("CREATE INDEX CalRecordsGauge ON CalRecords (SetKey, Slot, %1)").arg(kRowKey)
               << QStringLiteral("CREATE UNIQUE INDEX CalRecordsSupersedes ON CalRecords (Supersedes) "
                                 "WHERE Supersedes IS NOT NULL")
               << QStringLiteral("CREATE INDEX CalPointsRecord ON CalPoints (Record, Position)")
               << QStringLiteral("CREATE INDEX CalMastersRecord ON CalMasters (Record, Position)")
               << QStringLiteral("CREATE INDEX CalMastersMaster ON CalMasters (MasterSet, MasterSlot, Record) "
                                 "WHERE MasterSet IS NOT NULL")
               << QStringLiteral("CREATE UNIQUE INDEX CalCertificatesRecord ON CalCertificates (Record)")
               << QStringLiteral("CREATE UNIQUE INDEX CertificatePartsRecord ON CertificateParts (Record, Part)")
               << QStringLiteral("CREATE UNIQUE INDEX RegisterSettingsName ON RegisterSettings (Name)");
    // Adds one partial index per gauge slot, GaugeRef1 up to GaugeRef<kGaugeSlots>. referenceKey
    // lets each engine add its own case rule, and slots with no gauge number are left out of the
    // index.
    for (int slot = 0; slot < kGaugeSlots; ++slot) {
        const QString column = gaugeSlotColumn("GaugeNo", slot);
        statements << QStringLiteral("CREATE INDEX GaugeRef%1 ON Gauges (%2) WHERE %3 IS NOT NULL")
                          .arg(QString::number(slot + 1), referenceKey(column), column);
    }
    return statements;
}

} // namespace corvane
