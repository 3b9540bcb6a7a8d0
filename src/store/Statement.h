// SPDX-License-Identifier: MIT
#pragma once

// How the store's pieces talk to a register connection: every statement is prepared with bound values and every
// engine error reaches the piece's problem handler the same way.

#include "store/Register.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include <QSqlError>

class QSqlDatabase;

namespace corvane {

using EngineErrorHandler = std::function<void(const QSqlError&)>;

// Prepares sql on db, binds values in order and runs it, forward only. Nothing, with the error handed to failed,
// when any step fails.
std::optional<QSqlQuery> runStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                                      const EngineErrorHandler& failed);

// Runs sql on db, with values bound in order when there are any; the engine's error when it failed. For the
// engines' own statements (settings, schema, transactions); the record views use runStatement.
std::optional<QSqlError> execSql(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// INSERT of rows rows into every column of table, one positional placeholder for each value. With RowKeys::Kept
// each row's values end with its kRowKey, and overriding (a server's "OVERRIDING SYSTEM VALUE") comes before VALUES.
QString insertRowsSql(const TableInfo& table, int rows, RowKeys keys = RowKeys::Generated,
                      const QString& overriding = {});

// A connection name no other connection of this process has, saying what it is for.
QString newConnectionName(const char* purpose);
// Closes and removes the connection once every handle on it is gone.
void dropConnection(const QString& name);

// QSQLITE binds a null QString as NULL; a text column gets the empty text.
inline QString nonNullText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace corvane
