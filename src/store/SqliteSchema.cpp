// SPDX-License-Identifier: MIT
#include "store/SqliteEngine_p.h"

namespace corvane::sqlite {

namespace {

QString slotColumns() {
    QStringList columns;
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("GaugeNo", slot) + QStringLiteral(" TEXT");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Loc", slot) + QStringLiteral(" TEXT");
    // Dates are ISO text, never display text.
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << QStringLiteral("%1 DATE CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND "
                                  "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'))")
                       .arg(gaugeSlotColumn("CalDate", slot));
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Use", slot) + QStringLiteral(" REAL");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("ClockNo", slot) + QStringLiteral(" TEXT");
    return columns.join(QStringLiteral(", "));
}

// Version 1: the two register tables.
QStringList registerTablesStep() {
    // AUTOINCREMENT: a surrogate key is never handed out twice, so a remembered stamp can never point at
    // a newer row that took a deleted row's key. Identities compare ignoring ASCII letter case and are
    // unique on that comparison.
    return QStringList{
        QStringLiteral("CREATE TABLE Gauges (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "GaugeID TEXT COLLATE NOCASE, %2, %3 TEXT)")
            .arg(kRowKey, slotColumns(), kLockField),
        QStringLiteral("CREATE UNIQUE INDEX GaugeID ON Gauges (GaugeID COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Jigs (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "JigID TEXT COLLATE NOCASE, Location TEXT, Description TEXT, PartNumber TEXT, "
                       "Comments TEXT, %2 TEXT)")
            .arg(kRowKey, kLockField),
        QStringLiteral("CREATE UNIQUE INDEX JigID ON Jigs (JigID COLLATE NOCASE)"),
    };
}

// Version 2: the calibration plan.
QStringList calibrationPlanStep() {
    // The calibration plan: each slot's interval in months and in uses, and the use count at its last
    // calibration. Added as columns after Lock, so a register of version 1 keeps every row as it was.
    QStringList statements;
    for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            statements << QStringLiteral("ALTER TABLE Gauges ADD COLUMN %1 REAL").arg(gaugeSlotColumn(stem, slot));
    }
    return statements;
}

// Version 3: the History.
QStringList historyStep() {
    // The history of stored changes. Identities compare ignoring ASCII letter case, as in the registers;
    // the indexes serve the History window's filters newest first (the rowid ends every index). Only uses
    // have a clock number or a gauge reference, so those two indexes hold only them.
    return QStringList{
        QStringLiteral("CREATE TABLE History (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Identity TEXT COLLATE NOCASE, At TEXT, Station TEXT, Login TEXT, TableName TEXT, "
                       "Action TEXT, Field TEXT, OldValue TEXT, NewValue TEXT, ClockNo TEXT, Slot INTEGER, "
                       "GaugeRef TEXT)")
            .arg(kRowKey),
        QStringLiteral("CREATE INDEX HistoryIdentity ON History (Identity COLLATE NOCASE, At)"),
        QStringLiteral("CREATE INDEX HistoryTime ON History (At)"),
        QStringLiteral("CREATE INDEX HistoryClockNo ON History (ClockNo, At) WHERE ClockNo IS NOT NULL"),
        QStringLiteral("CREATE INDEX HistoryGaugeRef ON History (GaugeRef, At) WHERE GaugeRef IS NOT NULL"),
    };
}

// Version 4: the History's stamp.
QStringList historyStampStep() {
    // A server stamps the History's times and logins from this version on. A file has no server to do
    // it: whoever may write the file may write anything in it, so it keeps the workstation's times; only
    // its version moves, so that one number says what a register of either engine holds.
    return QStringList{};
}

QString sqliteType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text:
        return QStringLiteral("TEXT");
    case ColumnKind::Date:
        return QStringLiteral("DATE");
    case ColumnKind::Number:
        return QStringLiteral("REAL");
    case ColumnKind::Bytes:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

// Version 5: the calibration records. A date column holds ISO text only, as in Gauges; a gauge reference has no
// collation of its own, so its index names NOCASE (the one identities compare by).
QStringList calibrationRecordsStep() {
    return calibrationRecordsStatements(
        QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
        [](const Column& column) -> QString {
            QString definition = column.name + QLatin1Char(' ') + sqliteType(column.kind);
            if (column.kind == ColumnKind::Date)
                definition += QStringLiteral(" CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND "
                                             "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'))")
                                  .arg(column.name);
            return definition;
        },
        [](const QString& column) -> QString { return column + QStringLiteral(" COLLATE NOCASE"); });
}

} // namespace

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps{{1, registerTablesStep},
                                                {2, calibrationPlanStep},
                                                {3, historyStep},
                                                {4, historyStampStep},
                                                {5, calibrationRecordsStep}};
    return steps;
}

std::optional<QSqlError> applySteps(QSqlDatabase& db) {
    QSqlError error;
    const auto current = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
    if (!current)
        return error;
    if (auto failure = runStepsAfter(db, upgradeSteps(), current->toInt()))
        return failure;
    if (auto failure = execSql(db, QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)))
        return failure;
    return execSql(db, QStringLiteral("PRAGMA user_version = %1").arg(registerVersion()));
}

std::optional<QSqlError> upgrade(QSqlDatabase& db, const Engine& engine) {
    Transaction transaction(db, engine);
    if (!transaction.active())
        return transaction.error();
    if (auto failure = applySteps(db))
        return failure;
    if (!transaction.commit())
        return transaction.error();
    return std::nullopt;
}

std::optional<QSqlError> applySettings(QSqlDatabase& db) {
    for (const QString& pragma :
         {QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout().count()),
          QStringLiteral("PRAGMA journal_mode = DELETE"), QStringLiteral("PRAGMA synchronous = FULL"),
          QStringLiteral("PRAGMA foreign_keys = OFF")}) {
        if (auto failure = execSql(db, pragma))
            return failure;
    }
    return std::nullopt;
}

} // namespace corvane::sqlite
