// SPDX-License-Identifier: MIT
#pragma once

// The SQLite engine's own parts, private to store/: the engine and its dialect (SqliteEngine.cpp), the connection's
// raw handle (SqliteHandle.cpp), the file checks (SqliteFileCheck.cpp), the schema steps (SqliteSchema.cpp; what both
// engines share of them is in SchemaSteps_p.h), its own row reads and appends (SqliteRows.cpp), and the repair with
// its backups (SqliteRepair.cpp).

#include "store/Engine.h"
#include "store/SchemaSteps_p.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace corvane::sqlite {

QString tr(const char* text);

// "Corv": tells our registers from every other SQLite file, which are left alone.
constexpr int kApplicationId = 0x436F7276;

// SQLite's primary result codes that the messages tell apart.
enum SqliteCode {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    Auth = 23,
    NotADb = 26
};

// The connection's raw handle; null when the connection is not SQLite's.
sqlite3* handleOf(const QSqlDatabase& db);
// The error as Qt's driver words it: the native code is the extended result code.
QSqlError engineError(sqlite3* handle, const char* what = "Unable to fetch row");
int primaryCode(const QSqlError& error);
// The connection, open, with the busy timeout in force from its first statement.
std::optional<QSqlError> openRaw(const QString& name, const QString& location, const char* mode);
std::optional<QVariant> scalar(QSqlDatabase& db, const QString& sql, QSqlError* error);
QString lockedText(const QString& location);

// What a register file is looked at for.
enum class FileUse { Write, Read };

// What the file's first bytes and size say, before any engine touches it. A register read only (a copy's source) may
// be read-only, and must be there.
std::optional<LocationCheck> fileProblem(const QString& location, FileUse use = FileUse::Write);

// Reads what tells a register apart, with statements that never write.
struct Probe {
    std::optional<LocationCheck> problem;
    int version = 0;
};

Probe probe(QSqlDatabase& db, const QString& location);

const std::vector<UpgradeStep>& upgradeSteps();
// Applies the steps after the file's version, inside the write transaction begun on db.
std::optional<QSqlError> applySteps(QSqlDatabase& db);
// Applies the steps after the file's version in one transaction; the version is read again under the write lock,
// since another workstation may have upgraded the file meanwhile.
std::optional<QSqlError> upgrade(QSqlDatabase& db, const Engine& engine);
// Settings for a file on a shared folder: WAL does not work across machines, and every commit must be on disk.
std::optional<QSqlError> applySettings(QSqlDatabase& db);

class SqliteEngine final : public Engine {
public:
    LocationCheck check(const QString& location) const override;
    bool connectsCheaply() const override { return true; }
    Outcome create(const QString& location) const override;
    Result<std::unique_ptr<RegisterFill>> beginFill(const QString& location, FillTarget target) const override;
    Outcome openToRead(const QString& name, const QString& location) const override;
    Result<int> schemaVersion(QSqlDatabase& db, const QString& location) const override;
    Outcome openRegister(const QString& name, const QString& location) const override;
    std::optional<QSqlError> connect(const QString& name, const QString& location) const override;
    std::optional<QSqlError> beginWrite(QSqlDatabase& db) const override;

    QString insertSql(const TableInfo& table, const QStringList& columns) const override;
    QVariant insertedKey(QSqlQuery& query) const override;
    QString identityKey(const QString& column) const override;
    QString referenceKey(const QString& column) const override;
    QString identityParameter() const override;
    QString identityOrder(const QString& column) const override;
    QString nullSafeEqual(const QString& column) const override;
    QString containsText(const QString& column) const override;

    std::optional<QSqlError> forEachRow(const QSqlDatabase& db, const QString& sql,
                                        const std::function<void(const QVariantList&)>& visit, InvalidText invalid,
                                        const QVariantList& parameters) const override;
    std::optional<QSqlError> forEachCells(const QSqlDatabase& db, const QString& sql, const QVariantList& parameters,
                                          const std::function<void(const RowCells&)>& visit) const override;
    std::unique_ptr<RowAppender> appender(const QSqlDatabase& db, const TableInfo& table) const override;

    std::optional<qint64> clockAhead(const QSqlDatabase& db, const QString& location,
                                     const std::function<QDateTime()>& now) const override;
    Problem problem(const QSqlError& error, const QString& location) const override;
    bool refusedByRule(const QSqlError& error) const override;

    RepairReport repair(const QString& location, const QString& station) const override;

private:
    RepairReport repairInPlace(const QString& location) const;
    RepairReport rebuild(const QString& location, const QString& station) const;
};

} // namespace corvane::sqlite
