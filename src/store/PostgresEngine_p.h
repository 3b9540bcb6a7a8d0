// SPDX-License-Identifier: MIT
#pragma once

// The server engine's own parts, private to store/: a register in a PostgreSQL database, reached through Qt's QPSQL
// driver. The location is a connection line in libpq's URI form ("postgresql://user@host:port/database?sslmode=
// require"); the register's tables live in the first schema of the connection's search path. Passwords come from
// libpq's password file (~/.pgpass or PGPASSFILE) or its service file, never from the line.
//
// The engine and its dialect (PostgresEngine.cpp), the connection line and connecting (PostgresConnection.cpp), the
// schema steps and what a schema holds (PostgresSchema.cpp).

#include "store/Engine.h"
#include "store/SchemaSteps_p.h"
#include "store/Statement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::postgres {

QString tr(const char* text);
QString title();

// The line as messages show it: without any password it may hold.
QString shownLine(const QString& location);

// What a connection line says, taken apart for Qt's driver; a refusal when it cannot be used.
struct ServerLine {
    QString host;
    int port = -1;
    QString database;
    QString user;
    QStringList options; // libpq keyword='value' pairs beyond the above
    std::optional<QString> refusal;
};

ServerLine parseLine(const QString& location);

const std::vector<UpgradeStep>& upgradeSteps();

// The identity as it compares: ASCII letters folded (lower() under the "C" collation folds nothing else), in
// code point order.
QString foldedIdentity(const QString& column);

// The History's stamp (schema version 4): the trigger function, and the settings a transaction hands it.
inline const QString kHistoryStampFunction = QStringLiteral("corvane_history_stamp");
inline const QString kHistorySavedAt = QStringLiteral("corvane.history_saved_at");
inline const QString kHistoryCopy = QStringLiteral("corvane.history_copy");

// A lock number of this program's own for creating and upgrading a register, so that two workstations never
// both do it.
constexpr qint64 kSchemaLock = 0x436F7276;

// What the connected database holds in the connection's schema.
struct Probe {
    std::optional<LocationCheck> problem;
    int version = 0;
};

class PostgresEngine final : public Engine {
public:
    LocationCheck check(const QString& location) const override;
    QString shown(const QString& location) const override;
    std::optional<QString> lineProblem(const QString& location) const override;
    bool keepsConnection(QSqlDatabase& db) const override;
    Outcome create(const QString& location) const override;
    Result<std::unique_ptr<RegisterFill>> beginFill(const QString& location, FillTarget target) const override;
    Outcome openToRead(const QString& name, const QString& location) const override;
    Result<int> schemaVersion(QSqlDatabase& db, const QString& location) const override;
    Outcome openRegister(const QString& name, const QString& location) const override;
    std::optional<QSqlError> connect(const QString& name, const QString& location) const override;
    std::optional<QSqlError> beginWrite(QSqlDatabase& db) const override;
    std::optional<QSqlError> holdTables(QSqlDatabase& db, const QStringList& tables) const override;
    std::optional<QSqlError> beginRead(QSqlDatabase& db) const override;

    QString insertSql(const TableInfo& table, const QStringList& columns) const override;
    QVariant insertedKey(QSqlQuery& query) const override;
    QString lockedRead() const override;
    QString identityKey(const QString& column) const override;
    QString referenceKey(const QString& column) const override;
    QString identityParameter() const override;
    QString identityOrder(const QString& column) const override;
    QString nullSafeEqual(const QString& column) const override;
    QString containsText(const QString& column) const override;

    Problem problem(const QSqlError& error, const QString& location) const override;
    bool refusedByRule(const QSqlError& error) const override;
    std::optional<QSqlError> historySavedAt(const QSqlDatabase& db, const QString& savedAt) const override;
    std::unique_ptr<RowAppender> appender(const QSqlDatabase& db, const TableInfo& table) const override;
    std::optional<qint64> clockAhead(const QSqlDatabase& db, const QString& location,
                                     const std::function<QDateTime()>& now) const override;
    // A server's repair rebuilds nothing and loses no rows: it writes no History entries.
    RepairReport repair(const QString& location, const QString& station) const override;

private:
    static QString seconds(qint64 milliseconds);
    static QString lockedText(const QString& shown);
    static bool isPasswordProblem(const QString& text);
    static bool isConnectionLost(const QSqlError& error);

    // Connects, or says why not in the words the user is told.
    Outcome connectOrRefuse(const QString& name, const QString& location) const;
    // Reads what the connection's schema holds; writes nothing.
    Probe probe(QSqlDatabase& db, const QString& location) const;
    // Brings the schema to this program's version in one transaction, under a lock of its own so that two
    // workstations never both do it; the version is read again under that lock.
    std::optional<QSqlError> upgrade(QSqlDatabase& db) const;
    // Applies the steps after the register's version, inside a transaction begun on db that holds the schema lock.
    static std::optional<QSqlError> applySteps(QSqlDatabase& db);
};

} // namespace corvane::postgres
