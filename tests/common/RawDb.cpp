// SPDX-License-Identifier: MIT
#include "common/RawDb.h"

#include "platform/HomeFiles.h"
#include "store/Engine.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace corvane::test {

RawDb::RawDb(QString path) {
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("test-raw-%1").arg(++counter);
    if (HomeFiles::isServerConnection(path)) {
        if (auto failure = engineFor(path).connect(m_name, path))
            qFatal("cannot open %s: %s", qPrintable(path), qPrintable(failure->text()));
        // History entries set up here keep the times and logins given, as a copy's do: the server stamps its own
        // only where the connection's role does not own the table.
        QSqlQuery keepAsGiven(db());
        if (!keepAsGiven.exec(QStringLiteral("SELECT set_config('corvane.history_copy', 'on', false)")))
            qFatal("cannot set up %s: %s", qPrintable(path), qPrintable(keepAsGiven.lastError().text()));
        return;
    }
    // A file is made when it is missing: tests build registers of their own shape with it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        qFatal("cannot open %s", qPrintable(path));
}

RawDb::~RawDb() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase RawDb::db() const {
    return QSqlDatabase::database(m_name, false);
}

namespace {
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    // A statement without values runs as it stands: a server cannot prepare every kind of statement.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            qFatal("cannot run %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return query;
    }
    if (!query.prepare(sql))
        qFatal("cannot prepare %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("cannot run %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}
} // namespace

void RawDb::exec(const QString& sql, const QVariantList& values) {
    run(db(), sql, values);
}

QVariant RawDb::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query = run(db(), sql, values);
    return query.next() ? query.value(0) : QVariant();
}

QStringList RawDb::column(const QString& sql, const QVariantList& values) {
    QSqlQuery query = run(db(), sql, values);
    QStringList all;
    while (query.next())
        all << query.value(0).toString();
    return all;
}

} // namespace corvane::test
