// SPDX-License-Identifier: MIT
#include "store/PostgresEngine_p.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>

namespace corvane::postgres {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

QString title() {
    return tr("Register Database");
}

namespace {

QString quotedOption(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString passwordRefusal(const QString& shown) {
    return tr("The register connection %1 holds a password. Corvane Control never takes a password in a connection "
              "line: put it in the PostgreSQL password file (~/.pgpass, or the file PGPASSFILE names) or use a "
              "service from the PostgreSQL service file (pg_service.conf, \"?service=name\"), and give the line "
              "again without it.")
        .arg(shown);
}

} // namespace

QString shownLine(const QString& location) {
    QUrl url(location, QUrl::TolerantMode);
    if (!url.isValid())
        return location;
    QUrlQuery query(url);
    // A line without a password is shown exactly as it was written.
    if (!url.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':')) && !query.hasQueryItem(QStringLiteral("password")))
        return location;
    url.setPassword(QString());
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

ServerLine parseLine(const QString& location) {
    ServerLine line;
    const QUrl url(location, QUrl::StrictMode);
    const QString shown = shownLine(location);
    if (!url.isValid()) {
        line.refusal =
            tr("The register connection %1 is not a valid connection line: %2").arg(shown, url.errorString());
        return line;
    }
    const QUrlQuery query(url);
    if (url.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':')) || query.hasQueryItem(QStringLiteral("password"))) {
        line.refusal = passwordRefusal(shown);
        return line;
    }
    line.host = url.host(QUrl::FullyDecoded);
    line.port = url.port(-1);
    line.database = url.path(QUrl::FullyDecoded).mid(1);
    line.user = url.userName(QUrl::FullyDecoded);
    QStringList given;
    // The database the path names may not be named again, otherwise, by an option: libpq would use the option's
    // while every message names the path's.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("dbname"))
            continue;
        if (!line.database.isEmpty() && line.database != value) {
            line.refusal = tr("The register connection %1 names two databases, \"%2\" and \"%3\" (dbname=). Name "
                              "one.")
                               .arg(shown, line.database, value);
            return line;
        }
        line.database = value;
    }
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("dbname"))
            continue;
        // Qt's driver joins its options with ';' as separator.
        if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')) || key.isEmpty()) {
            line.refusal =
                tr("The register connection %1 has an option Corvane Control cannot pass on (%2).").arg(shown, key);
            return line;
        }
        line.options << key + QLatin1Char('=') + quotedOption(value);
        given << key;
    }
    // A server that does not answer, or a network that is cut, ends in a message within the usual wait.
    const std::pair<const char*, const char*> defaults[] = {{"connect_timeout", "10"},
                                                            {"keepalives_idle", "5"},
                                                            {"keepalives_interval", "2"},
                                                            {"keepalives_count", "3"},
                                                            {"application_name", "Corvane Control"}};
    for (const auto& [key, value] : defaults) {
        if (!given.contains(QLatin1String(key)))
            line.options << QLatin1String(key) + QLatin1Char('=') + quotedOption(QLatin1String(value));
    }
    return line;
}

namespace {

// The connections kept for checking a location, by line and thread (a connection serves the thread that made it).
using CheckKey = std::pair<QString, QThread*>;
struct KeptChecks {
    QMutex mutex;
    QHash<CheckKey, QString> names;
    QList<CheckKey> order; // oldest first
};
// A workstation uses one line; a few are kept, so that a program that looks at many registers holds no more
// connections to the server than that.
constexpr int kKeptChecksPerThread = 4;
KeptChecks& keptChecks() {
    static KeptChecks kept;
    return kept;
}

// The kept check connections are closed with the application, while the driver is still there; without an
// application nothing is kept.
bool checksCanBeKept() {
    static std::once_flag registered;
    if (!QCoreApplication::instance())
        return false;
    std::call_once(registered, [] {
        qAddPostRoutine([] {
            KeptChecks& kept = keptChecks();
            const QMutexLocker hold(&kept.mutex);
            for (const QString& name : std::as_const(kept.names))
                dropConnection(name);
            kept.names.clear();
            kept.order.clear();
        });
    });
    return true;
}

// The kept check connection for key taken out of the list (the caller puts it back), or an empty name.
QString takeKeptCheck(const CheckKey& key) {
    KeptChecks& kept = keptChecks();
    const QMutexLocker hold(&kept.mutex);
    kept.order.removeOne(key);
    return kept.names.take(key);
}

void keepCheck(const CheckKey& key, const QString& name) {
    KeptChecks& kept = keptChecks();
    const QMutexLocker hold(&kept.mutex);
    if (const QString earlier = kept.names.take(key); !earlier.isEmpty())
        dropConnection(earlier);
    kept.order.removeOne(key);
    // The oldest of this thread's go first.
    qsizetype mine = 0;
    for (const CheckKey& other : std::as_const(kept.order))
        mine += other.second == key.second ? 1 : 0;
    for (qsizetype i = 0; i < kept.order.size() && mine >= kKeptChecksPerThread;) {
        if (kept.order.at(i).second != key.second) {
            ++i;
            continue;
        }
        dropConnection(kept.names.take(kept.order.takeAt(i)));
        --mine;
    }
    kept.names.insert(key, name);
    kept.order.append(key);
}

} // namespace

LocationCheck PostgresEngine::check(const QString& location) const {
    // Every activation of a register window checks its location first: the connection for it is kept for the
    // next check of the same line while it answers, since a login costs more than the check.
    const CheckKey key{location, QThread::currentThread()};
    QString name = takeKeptCheck(key);
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!keepsConnection(db)) {
            db = QSqlDatabase();
            dropConnection(name);
            name.clear();
        }
    }
    if (name.isEmpty()) {
        name = newConnectionName("pg-check");
        if (const Outcome connected = connectOrRefuse(name, location); !connected.ok())
            return {Location::Unreadable, connected.problem().text};
    }
    LocationCheck result{Location::Register, {}};
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const Probe found = probe(db, location);
        if (found.problem)
            result = *found.problem;
    }
    if (checksCanBeKept())
        keepCheck(key, name);
    else
        dropConnection(name);
    return result;
}

QString PostgresEngine::shown(const QString& location) const {
    return shownLine(location);
}

std::optional<QString> PostgresEngine::lineProblem(const QString& location) const {
    return parseLine(location).refusal;
}

bool PostgresEngine::keepsConnection(QSqlDatabase& db) const {
    return db.isOpen() && !execSql(db, QStringLiteral("SELECT 1"));
}

std::optional<QSqlError> PostgresEngine::connect(const QString& name, const QString& location) const {
    const ServerLine line = parseLine(location);
    if (line.refusal)
        return QSqlError(*line.refusal, {}, QSqlError::ConnectionError);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name);
        return QSqlError(tr("Qt's PostgreSQL driver (QPSQL) is not installed."), {}, QSqlError::ConnectionError);
    }
    db.setHostName(line.host);
    if (line.port > 0)
        db.setPort(line.port);
    db.setDatabaseName(line.database);
    db.setUserName(line.user);
    db.setConnectOptions(line.options.join(QLatin1Char(';')));
    std::optional<QSqlError> failure;
    if (!db.open()) {
        failure = db.lastError();
    } else {
        // Waiting for another workstation's row or table lock ends after the same time as on a file; a
        // statement that runs away ends too.
        const qint64 wait = busyTimeout().count();
        failure = execSql(db, QStringLiteral("SET lock_timeout = %1").arg(wait));
        if (!failure)
            failure = execSql(db, QStringLiteral("SET statement_timeout = %1").arg(std::max<qint64>(wait * 3, 30000)));
    }
    if (failure) {
        db = QSqlDatabase();
        dropConnection(name);
    }
    return failure;
}

Outcome PostgresEngine::connectOrRefuse(const QString& name, const QString& location) const {
    const ServerLine line = parseLine(location);
    if (line.refusal)
        return Outcome::failure(*line.refusal);
    if (auto failure = connect(name, location))
        return Outcome::failure(
            tr("Cannot open the register database %1: %2").arg(shownLine(location), problem(*failure, location).text));
    return Outcome::success();
}

} // namespace corvane::postgres
