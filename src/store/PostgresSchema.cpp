// SPDX-License-Identifier: MIT
#include "store/PostgresEngine_p.h"

#include <QSqlQuery>

namespace corvane::postgres {

namespace {

std::optional<QVariant> scalar(QSqlDatabase& db, const QString& sql, QSqlError* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        *error = query.lastError();
        return std::nullopt;
    }
    if (!query.next())
        return QVariant();
    return query.value(0);
}

QString slotColumns() {
    QStringList columns;
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("GaugeNo", slot) + QStringLiteral(" text");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Loc", slot) + QStringLiteral(" text");
    // Dates are ISO text, never display text.
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << QStringLiteral("%1 text CHECK (%1 ~ '^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$')")
                       .arg(gaugeSlotColumn("CalDate", slot));
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Use", slot) + QStringLiteral(" double precision");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("ClockNo", slot) + QStringLiteral(" text");
    return columns.join(QStringLiteral(", "));
}

} // namespace

QString foldedIdentity(const QString& column) {
    return QStringLiteral("lower(%1 COLLATE \"C\")").arg(column);
}

namespace {

// Version 1: the two register tables.
QStringList registerTablesStep() {
    // An identity column: a surrogate key is never handed out twice. Identities are unique ignoring ASCII
    // letter case; the second index gives the identity order (rows without an identity first) as an
    // index scan.
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE Gauges (%1 bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                 "GaugeID text, %2, %3 text)")
                      .arg(kRowKey, slotColumns(), kLockField)
               << QStringLiteral("CREATE TABLE Jigs (%1 bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                 "JigID text, Location text, Description text, PartNumber text, "
                                 "Comments text, %2 text)")
                      .arg(kRowKey, kLockField);
    for (const TableInfo* table : {&gaugesTable(), &jigsTable()}) {
        statements << QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                          .arg(table->indexName, table->table, foldedIdentity(table->idField))
                   << QStringLiteral("CREATE INDEX %1Order ON %2 (%3 NULLS FIRST, %4)")
                          .arg(table->table, table->table, foldedIdentity(table->idField), kRowKey);
    }
    return statements;
}

// Version 2: the calibration plan.
QStringList calibrationPlanStep() {
    // The calibration plan: each slot's interval in months and in uses, and the use count at its last
    // calibration, after Lock.
    QStringList columns;
    for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
        for (int slot = 0; slot < kGaugeSlots; ++slot)
            columns << QStringLiteral("ADD COLUMN %1 double precision").arg(gaugeSlotColumn(stem, slot));
    }
    return QStringList{QStringLiteral("ALTER TABLE Gauges ") + columns.join(QStringLiteral(", "))};
}

// Version 3: the History.
QStringList historyStep() {
    // The history of stored changes; the indexes serve the History window's filters newest first.
    // Only uses have a clock number or a gauge reference, so those two indexes hold only them.
    return QStringList{
        QStringLiteral("CREATE TABLE History (%1 bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                       "Identity text, At text, Station text, Login text, TableName text, Action text, "
                       "Field text, OldValue text, NewValue text, ClockNo text, Slot integer, GaugeRef text)")
            .arg(kRowKey),
        QStringLiteral("CREATE INDEX HistoryIdentity ON History (%1, At, %2)")
            .arg(foldedIdentity(QStringLiteral("Identity")), kRowKey),
        QStringLiteral("CREATE INDEX HistoryTime ON History (At, %1)").arg(kRowKey),
        QStringLiteral("CREATE INDEX HistoryClockNo ON History (ClockNo, At, %1) WHERE ClockNo IS NOT NULL")
            .arg(kRowKey),
        QStringLiteral("CREATE INDEX HistoryGaugeRef ON History (GaugeRef, At, %1) WHERE GaugeRef IS NOT NULL")
            .arg(kRowKey),
    };
}

// Version 4: the History's stamp.
QStringList historyStampStep() {
    // The server stamps every entry's time and login: a role that may only add entries can write no other
    // login, and no time later than the server's. The workstation's entries carry the moment each thing
    // happened by its own clock; with the workstation's clock at the save (historySavedAt) that gives the
    // age it measured, and the server keeps its own time less that age (never negative). A copy by the
    // table's owner (who could drop the trigger anyway) keeps the entries as they were kept.
    return QStringList{
        QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                       "DECLARE\n"
                       "    saved text := current_setting('%2', true);\n"
                       "    age interval := interval '0';\n"
                       "BEGIN\n"
                       "    IF current_setting('%3', true) = 'on' AND pg_has_role(current_user, (SELECT relowner FROM "
                       "pg_catalog.pg_class WHERE oid = TG_RELID), 'USAGE') THEN\n"
                       "        RETURN NEW;\n"
                       "    END IF;\n"
                       "    IF saved <> '' AND NEW.At IS NOT NULL THEN\n"
                       "        age := greatest(interval '0', CAST(saved AS timestamptz) - CAST(NEW.At AS "
                       "timestamptz));\n"
                       "    END IF;\n"
                       "    NEW.At := to_char((statement_timestamp() - age) AT TIME ZONE 'UTC', "
                       "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"');\n"
                       "    NEW.Login := session_user;\n"
                       "    RETURN NEW;\n"
                       "END $$")
            .arg(kHistoryStampFunction, kHistorySavedAt, kHistoryCopy),
        QStringLiteral("CREATE TRIGGER HistoryStamp BEFORE INSERT ON History FOR EACH ROW EXECUTE FUNCTION "
                       "%1()")
            .arg(kHistoryStampFunction),
    };
}

QString postgresType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Date:
        return QStringLiteral("text");
    case ColumnKind::Number:
        return QStringLiteral("double precision");
    case ColumnKind::Bytes:
        return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

// Version 5: the calibration records. Dates as ISO text; a gauge reference indexed folded, as identities are.
QStringList calibrationRecordsStep() {
    return calibrationRecordsStatements(
        QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"),
        [](const Column& column) -> QString {
            QString definition = column.name + QLatin1Char(' ') + postgresType(column.kind);
            if (column.kind == ColumnKind::Date)
                definition += QStringLiteral(" CHECK (%1 ~ '^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$')").arg(column.name);
            return definition;
        },
        [](const QString& column) -> QString { return foldedIdentity(column); });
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

namespace {

// The small table that holds the schema version.
const QString kVersionTable = QStringLiteral("CorvaneSchema");

} // namespace

Result<int> PostgresEngine::schemaVersion(QSqlDatabase& db, const QString& location) const {
    QSqlError error;
    const auto version = scalar(db, QStringLiteral("SELECT max(Version) FROM %1").arg(kVersionTable), &error);
    if (!version)
        return problem(error, location);
    return version->toInt();
}

Probe PostgresEngine::probe(QSqlDatabase& db, const QString& location) const {
    const QString shown = shownLine(location);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT current_database(), current_schema()")) || !query.next())
        return {LocationCheck{Location::Unreadable, problem(query.lastError(), location).text}};
    const QString database = query.value(0).toString();
    if (query.value(1).isNull())
        return {LocationCheck{Location::Unreadable,
                              tr("Cannot open the register database %1: the connection has no schema to keep the "
                                 "register in (its search_path names none that exists).")
                                  .arg(shown)}};
    const QString schema = query.value(1).toString();
    query.finish();
    QStringList tables;
    // The catalog itself: information_schema's views cost more than the rest of opening a register.
    if (!query.prepare(QStringLiteral("SELECT lower(c.relname) FROM pg_catalog.pg_class c JOIN "
                                      "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? "
                                      "AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"))) {
        return {LocationCheck{Location::Unreadable, problem(query.lastError(), location).text}};
    }
    query.addBindValue(schema);
    if (!query.exec())
        return {LocationCheck{Location::Unreadable, problem(query.lastError(), location).text}};
    while (query.next())
        tables << query.value(0).toString();
    query.finish();
    const QString versionTable = kVersionTable.toLower();
    const QString gauges = gaugesTable().table.toLower();
    const QString jigs = jigsTable().table.toLower();
    if (tables.isEmpty())
        return {LocationCheck{
            Location::Missing,
            tr("The database %1 (schema %2) on the server of %3 holds no register yet.").arg(database, schema, shown)}};
    if (!tables.contains(versionTable)) {
        return {LocationCheck{Location::NotARegister,
                              tr("Cannot open the register database %1: the database %2 (schema %3) holds other "
                                 "tables, not a Corvane Control register. It has not been changed.")
                                  .arg(shown, database, schema)}};
    }
    QSqlError error;
    const auto version = scalar(db, QStringLiteral("SELECT max(Version) FROM %1").arg(kVersionTable), &error);
    if (!version)
        return {LocationCheck{Location::Unreadable, problem(error, location).text}};
    if (version->toInt() > registerVersion())
        return {LocationCheck{Location::NotARegister,
                              tr("Cannot open the register database %1: it was made by a newer version of "
                                 "Corvane Control (register version %2).")
                                  .arg(shown, QString::number(version->toInt()))}};
    if (version->toInt() >= 1 && (!tables.contains(gauges) || !tables.contains(jigs)))
        return {LocationCheck{Location::NotARegister,
                              tr("Cannot open the register database %1: a register table is missing.").arg(shown)}};
    return {std::nullopt, version->toInt()};
}

std::optional<QSqlError> PostgresEngine::upgrade(QSqlDatabase& db) const {
    Transaction transaction(db, *this);
    if (!transaction.active())
        return transaction.error();
    if (auto failure = execSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)))
        return failure;
    if (auto failure = applySteps(db))
        return failure;
    if (!transaction.commit())
        return transaction.error();
    return std::nullopt;
}

std::optional<QSqlError> PostgresEngine::applySteps(QSqlDatabase& db) {
    if (auto failure =
            execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Version integer NOT NULL)").arg(kVersionTable)))
        return failure;
    QSqlError error;
    const auto current =
        scalar(db, QStringLiteral("SELECT coalesce(max(Version), 0) FROM %1").arg(kVersionTable), &error);
    if (!current)
        return error;
    if (auto failure = runStepsAfter(db, upgradeSteps(), current->toInt()))
        return failure;
    if (auto failure = execSql(db, QStringLiteral("DELETE FROM %1").arg(kVersionTable)))
        return failure;
    return execSql(db, QStringLiteral("INSERT INTO %1 (Version) VALUES (?)").arg(kVersionTable),
                   {upgradeSteps().back().version});
}

} // namespace corvane::postgres
