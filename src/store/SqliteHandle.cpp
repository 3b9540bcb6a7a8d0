// SPDX-License-Identifier: MIT
#include "store/SqliteEngine_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

namespace corvane::sqlite {

// The raw handle only when the driver's handle is typed "sqlite3*"; no driver, an invalid handle
// or another driver's type gives nullptr.
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// SQLite's latest message on handle, with the extended result code as the native code that
// primaryCode reads back.
QSqlError engineError(sqlite3* handle, const char* what) {
    return QSqlError(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(handle)));
}

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

// The low byte of an extended code is SQLite's primary code: extended 517 gives 5 (busy); a
// non-numeric code gives 0.
int primaryCode(const QSqlError& error) {
    return error.nativeErrorCode().toInt() & 0xff;
}
namespace {

QString connectionUri(const QString& location, const char* mode) {
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(location)).toString(QUrl::FullyEncoded) +
           QLatin1String("?mode=") + QLatin1String(mode);
}

} // namespace

// The connection stays registered under name even when opening fails; the caller drops it.
std::optional<QSqlError> openRaw(const QString& name, const QString& location, const char* mode) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(connectionUri(location, mode));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout().count()));
    if (!db.open())
        return db.lastError();
    return std::nullopt;
}

std::optional<QVariant> scalar(QSqlDatabase& db, const QString& sql, QSqlError* error) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        *error = query.lastError();
        return std::nullopt;
    }
    return query.value(0);
}

// The busy timeout is in milliseconds: 5000 reads as "5" seconds.
QString lockedText(const QString& location) {
    return tr("The register database %1 is locked by another workstation or program and stayed locked for %2 "
              "seconds. Please try again later.")
        .arg(location, QString::number(static_cast<double>(busyTimeout().count()) / 1000.0));
}

} // namespace corvane::sqlite
