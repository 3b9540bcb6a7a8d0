// SPDX-License-Identifier: MIT
// The server engine: a register in a PostgreSQL database, reached through Qt's QPSQL driver. The location is a
// connection line in libpq's URI form ("postgresql://user@host:port/database?sslmode=require"); the register's
// tables live in the first schema of the connection's search path. Passwords come from libpq's password file
// (~/.pgpass or PGPASSFILE) or its service file, never from the line.

#include "store/Engine.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <functional>
#include <mutex>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

QString title() {
    return tr("Register Database");
}

// What a connection line says, taken apart for Qt's driver; a refusal when it cannot be used.
struct ServerLine {
    QString host;
    int port = -1;
    QString database;
    QString user;
    QStringList options; // libpq keyword='value' pairs beyond the above
    std::optional<QString> refusal;
};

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

// The line as messages show it: without any password it may hold.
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

// Schema versions, numbered as on a file: each step brings a register from the version before it to its own
// number. Steps are never edited once released; a change is a new step at the end.
struct UpgradeStep {
    int version;
    std::function<QStringList()> statements;
};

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

// The identity as it compares: ASCII letters folded (lower() under the "C" collation folds nothing else), in
// code point order.
QString foldedIdentity(const QString& column) {
    return QStringLiteral("lower(%1 COLLATE \"C\")").arg(column);
}

// The History's stamp (schema version 4): the trigger function, and the settings a transaction hands it.
const QString kHistoryStampFunction = QStringLiteral("corvane_history_stamp");
const QString kHistorySavedAt = QStringLiteral("corvane.history_saved_at");
const QString kHistoryCopy = QStringLiteral("corvane.history_copy");

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps{
        {1,
         [] {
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
         }},
        {2,
         [] {
             // The calibration plan: each slot's interval in months and in uses, and the use count at its last
             // calibration, after Lock.
             QStringList columns;
             for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
                 for (int slot = 0; slot < kGaugeSlots; ++slot)
                     columns << QStringLiteral("ADD COLUMN %1 double precision").arg(gaugeSlotColumn(stem, slot));
             }
             return QStringList{QStringLiteral("ALTER TABLE Gauges ") + columns.join(QStringLiteral(", "))};
         }},
        {3,
         [] {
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
         }},
        {4,
         [] {
             // The server stamps every entry's time and login: a role that may only add entries can write no other
             // login, and no time later than the server's. The workstation's entries carry the moment each thing
             // happened by its own clock; with the workstation's clock at the save (historySavedAt) that gives the
             // age it measured, and the server keeps its own time less that age (never negative). A copy by the
             // table's owner (who could drop the trigger anyway) keeps the entries as they were kept.
             return QStringList{
                 QStringLiteral(
                     "CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n"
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
         }},
    };
    return steps;
}

// The small table that holds the schema version.
const QString kVersionTable = QStringLiteral("CorvaneSchema");

// A lock number of this program's own for creating and upgrading a register, so that two workstations never
// both do it.
constexpr qint64 kSchemaLock = 0x436F7276;

// What the connected database holds in the connection's schema.
struct Probe {
    std::optional<LocationCheck> problem;
    int version = 0;
};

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

// Stores nothing: its first append fails with the reason it was given.
class RefusingAppender final : public RowAppender {
public:
    explicit RefusingAppender(QSqlError why) : m_why(std::move(why)) {}
    bool append(const QVariantList&) override { return false; }
    bool finish() override { return true; }
    const QSqlError& error() const override { return m_why; }

private:
    QSqlError m_why;
};

class PostgresEngine final : public Engine {
public:
    LocationCheck check(const QString& location) const override {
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

    QString shown(const QString& location) const override { return shownLine(location); }

    std::optional<QString> lineProblem(const QString& location) const override { return parseLine(location).refusal; }

    bool keepsConnection(QSqlDatabase& db) const override {
        return db.isOpen() && !execSql(db, QStringLiteral("SELECT 1"));
    }

    Outcome create(const QString& location) const override {
        const QString name = newConnectionName("pg-create");
        std::optional<QString> failed;
        if (const Outcome connected = connectOrRefuse(name, location); !connected.ok()) {
            failed = connected.problem().text;
        } else {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            // Nothing is made where another program's tables are, or where a register is already.
            const Probe found = probe(db, location);
            if (found.problem && found.problem->kind != Location::Missing)
                failed = found.problem->message;
            else if (found.problem) {
                if (auto failure = upgrade(db))
                    failed = problem(*failure, location).text;
            }
        }
        dropConnection(name);
        if (failed)
            return Outcome::failure(tr("Cannot create a register at %1: %2").arg(shownLine(location), *failed));
        return Outcome::success();
    }

    Result<std::unique_ptr<RegisterFill>> beginFill(const QString& location, FillTarget) const override {
        using Started = Result<std::unique_ptr<RegisterFill>>;
        const QString name = newConnectionName("pg-fill");
        if (const Outcome connected = connectOrRefuse(name, location); !connected.ok())
            return connected.problem();
        QSqlDatabase db = QSqlDatabase::database(name, false);
        std::optional<QString> failed;
        // The tables a fill makes are made inside its transaction: a fill that fails leaves nothing to remove, and
        // a fill that waits here behind another finds that one's register, with its rows, or none at all.
        if (auto failure = beginWrite(db))
            failed = problem(*failure, location).text;
        else if (auto locked = execSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)))
            failed = problem(*locked, location).text;
        else {
            const Probe found = probe(db, location);
            if (found.problem && found.problem->kind != Location::Missing)
                failed = found.problem->message;
            else if (found.problem || found.version < registerVersion()) {
                if (auto failure = applySteps(db))
                    failed = problem(*failure, location).text;
            }
        }
        if (failed) {
            db = QSqlDatabase();
            dropConnection(name);
            return Started::failure(*failed);
        }
        return std::make_unique<TransactionFill>(*this, location, name);
    }

    Outcome openToRead(const QString& name, const QString& location) const override {
        if (const Outcome connected = connectOrRefuse(name, location); !connected.ok())
            return Problem{Problem::Kind::CannotOpen, connected.problem().text, title()};
        std::optional<QString> failed;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            // An older register is read as it is: nothing is upgraded.
            const Probe found = probe(db, location);
            if (found.problem)
                failed = found.problem->message;
        }
        if (!failed)
            return Outcome::success();
        dropConnection(name);
        return Problem{Problem::Kind::CannotOpen, *failed, title()};
    }

    Result<int> schemaVersion(QSqlDatabase& db, const QString& location) const override {
        QSqlError error;
        const auto version = scalar(db, QStringLiteral("SELECT max(Version) FROM %1").arg(kVersionTable), &error);
        if (!version)
            return problem(error, location);
        return version->toInt();
    }

    Outcome openRegister(const QString& name, const QString& location) const override {
        std::optional<QString> failed;
        if (const Outcome connected = connectOrRefuse(name, location); !connected.ok())
            return Problem{Problem::Kind::CannotOpen, connected.problem().text, title()};
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const Probe found = probe(db, location);
        if (found.problem)
            failed = found.problem->message;
        else if (found.version < registerVersion()) {
            if (auto upgraded = upgrade(db))
                failed = problem(*upgraded, location).text;
        }
        if (!failed)
            return Outcome::success();
        db = QSqlDatabase();
        dropConnection(name);
        return Problem{Problem::Kind::CannotOpen, *failed, title()};
    }

    std::optional<QSqlError> connect(const QString& name, const QString& location) const override {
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
                failure =
                    execSql(db, QStringLiteral("SET statement_timeout = %1").arg(std::max<qint64>(wait * 3, 30000)));
        }
        if (failure) {
            db = QSqlDatabase();
            dropConnection(name);
        }
        return failure;
    }

    std::optional<QSqlError> beginWrite(QSqlDatabase& db) const override {
        // Row locks are taken by the statements themselves; lock_timeout bounds every wait for them.
        return execSql(db, QStringLiteral("BEGIN"));
    }

    std::optional<QSqlError> holdTables(QSqlDatabase& db, const QStringList& tables) const override {
        // Readers go on; writers wait for the commit. lock_timeout bounds the wait.
        return execSql(db, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
    }

    std::optional<QSqlError> beginRead(QSqlDatabase& db) const override {
        return execSql(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    }

    QString insertSql(const TableInfo& table, const QStringList& columns) const override {
        if (columns.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table.table, kRowKey);
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING RETURNING %4")
            .arg(table.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), kRowKey);
    }

    QVariant insertedKey(QSqlQuery& query) const override { return query.next() ? query.value(0) : QVariant(); }

    QString lockedRead() const override { return QStringLiteral(" FOR UPDATE"); }
    QString identityKey(const QString& column) const override { return foldedIdentity(column); }
    QString identityParameter() const override { return foldedIdentity(QStringLiteral("CAST(? AS text)")); }
    QString identityOrder(const QString& column) const override {
        return foldedIdentity(column) + QStringLiteral(" NULLS FIRST");
    }

    QString lockCondition(LockRule rule) const override {
        switch (rule) {
        case LockRule::OnlyIfFree:
            return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(kLockField);
        case LockRule::IfFreeOrHeldBy:
            return QStringLiteral("(%1 IS NULL OR %1 = '' OR %1 = ?)").arg(kLockField);
        case LockRule::OnlyIfHeldBy:
            return QStringLiteral("%1 = ?").arg(kLockField);
        }
        return {};
    }

    QString nullSafeEqual(const QString& column) const override {
        return column + QStringLiteral(" IS NOT DISTINCT FROM ?");
    }

    QString containsText(const QString& column) const override {
        // Under the "C" collation only ASCII letters fold, as on a file.
        return QStringLiteral("(%1 COLLATE \"C\") ILIKE ? ESCAPE '\\'").arg(column);
    }

    Problem problem(const QSqlError& error, const QString& location) const override {
        const QString shown = shownLine(location);
        const QString code = error.nativeErrorCode();
        const QString text = engineMessage(error.databaseText().isEmpty() ? error.text() : error.databaseText());
        const auto engine = [&](const QString& message) { return Problem{Problem::Kind::Engine, message, title()}; };
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            return engine(lockedText(shown));
        if (code == QLatin1String("57014"))
            return engine(tr("The register database %1 did not finish a statement within %2 seconds; nothing of it "
                             "was stored. Please try again later.")
                              .arg(shown, seconds(std::max<qint64>(busyTimeout().count() * 3, 30000))));
        // The rules of the register: integrity constraints (23...) and values a column's type cannot hold (22...).
        if (code == QLatin1String("23505"))
            return constraintProblem(ConstraintKind::Unique, shown, text.trimmed());
        if (code == QLatin1String("23514") || code == QLatin1String("23502") || code.startsWith(QLatin1String("22")))
            return constraintProblem(ConstraintKind::Value, shown, text.trimmed());
        if (code.startsWith(QLatin1String("23")) || code == QLatin1String("P0001"))
            return constraintProblem(ConstraintKind::Other, shown, text.trimmed());
        if (code.startsWith(QLatin1String("28")) || isPasswordProblem(text))
            return engine(tr("The server of the register database %1 refused the login (%2). Check the user name "
                             "in the line and the password in the PostgreSQL password file (~/.pgpass or "
                             "PGPASSFILE) or the service file.")
                              .arg(shown, text.trimmed()));
        if (code == QLatin1String("42501"))
            return engine(tr("The register database %1 refused the change: this user may not do it (%2).")
                              .arg(shown, text.trimmed()));
        if (code == QLatin1String("53100"))
            return engine(tr("The register database %1 cannot be written: the server's disk is full.").arg(shown));
        if (code == QLatin1String("25006"))
            return engine(tr("The register database %1 cannot be written: it is read-only.").arg(shown));
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) || isConnectionLost(error))
            return engine(tr("The connection to the server of the register database %1 failed or was lost (%2). "
                             "Nothing half-written was stored. Check that the server is running and can be reached, "
                             "then try again.")
                              .arg(shown, text.trimmed()));
        // Words, not the server's code: its message says what happened.
        return engine(tr("The register database %1 reported an error: %2").arg(shown, text.trimmed()));
    }

    bool refusedByRule(const QSqlError& error) const override {
        const QString code = error.nativeErrorCode();
        return code.startsWith(QLatin1String("23")) || code.startsWith(QLatin1String("22")) ||
               code == QLatin1String("42501") || code == QLatin1String("P0001");
    }

    std::optional<QSqlError> historySavedAt(const QSqlDatabase& db, const QString& savedAt) const override {
        std::optional<QSqlError> failed;
        runStatement(db, QStringLiteral("SELECT set_config('%1', ?, true)").arg(kHistorySavedAt), {savedAt},
                     [&failed](const QSqlError& error) { failed = error; });
        return failed;
    }

    std::unique_ptr<RowAppender> appender(const QSqlDatabase& db, const TableInfo& table) const override {
        // A copy keeps every entry as it was kept, time and login included (the trigger lets the table's owner).
        // Failing, the transaction is spoiled and the first append says why.
        if (&table == &historyTable()) {
            // Anyone else's entries would all be stamped with the time and login of the copy: the history would
            // say the copy made them. Refused at the first entry, so a register without a history copies all the
            // same.
            std::optional<QSqlQuery> owner = runStatement(
                db,
                QStringLiteral("SELECT pg_has_role(current_user, relowner, 'USAGE') FROM pg_catalog.pg_class "
                               "WHERE oid = to_regclass('%1')")
                    .arg(table.table),
                {}, [](const QSqlError&) {});
            if (owner && owner->next() && !owner->value(0).toBool())
                return std::make_unique<RefusingAppender>(QSqlError(
                    QString(),
                    tr("only the owner of the register's tables can copy a history into it as it was kept; as "
                       "another user the server would date and sign every entry as the copy's"),
                    QSqlError::StatementError, QStringLiteral("42501")));
            runStatement(db, QStringLiteral("SELECT set_config('%1', 'on', true)").arg(kHistoryCopy), {},
                         [](const QSqlError&) {});
        }
        return Engine::appender(db, table);
    }

    std::optional<qint64> clockAhead(const QSqlDatabase& db, const QString&,
                                     const std::function<QDateTime()>& now) const override {
        // The server's clock against the middle of the round trip.
        const QDateTime asked = now();
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT to_char(clock_timestamp() AT TIME ZONE 'UTC', "
                                       "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")) ||
            !query.next())
            return std::nullopt;
        const QDateTime answered = now();
        const QDateTime server = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
        if (!server.isValid())
            return std::nullopt;
        return server.msecsTo(asked.addMSecs(asked.msecsTo(answered) / 2));
    }

    RepairReport repair(const QString& location) const override {
        RepairReport report;
        const QString name = newConnectionName("pg-repair");
        if (const Outcome opened = openRegister(name, location); !opened.ok()) {
            // Told under the repair's own title, as every refusal of a repair.
            report.refusal = Problem{opened.problem().kind, opened.problem().text, {}};
            return report;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        std::optional<QSqlError> failure;
        for (const TableInfo* table : {&gaugesTable(), &jigsTable(), &historyTable()}) {
            if (!failure)
                failure = execSql(db, QStringLiteral("REINDEX TABLE %1").arg(table->table));
        }
        // VACUUM skips a table this user does not own with a warning only; the re-index above has told that.
        if (!failure)
            failure =
                execSql(db, QStringLiteral("VACUUM (ANALYZE) %1, %2, %3")
                                    .arg(gaugesTable().table, jigsTable().table, historyTable().table));
        db = QSqlDatabase();
        dropConnection(name);
        const QString backup = tr("The server keeps no copy of the register before a repair: back the database up "
                                  "with pg_dump (for example \"pg_dump -Fc\").");
        if (failure && failure->nativeErrorCode() == QLatin1String("42501")) {
            report.refusal = Problem{Problem::Kind::Failed,
                                     tr("The register database %1 is on a database server, and this user may not "
                                        "re-index or clean up its tables: the server's administrator looks after "
                                        "them. %2")
                                         .arg(shownLine(location), backup),
                                     {}};
            return report;
        }
        if (failure) {
            report.problems << RepairProblem{failure->nativeErrorCode().toInt(), problem(*failure, location).text};
            return report;
        }
        report.summary = tr("The register's tables on the server are re-indexed and cleaned up (REINDEX, VACUUM "
                            "ANALYZE).\n%1")
                             .arg(backup);
        return report;
    }

private:
    static QString seconds(qint64 milliseconds) { return QString::number(static_cast<double>(milliseconds) / 1000.0); }

    static QString lockedText(const QString& shown) {
        return tr("The register database %1 is locked by another workstation or program and stayed locked for %2 "
                  "seconds. Please try again later.")
            .arg(shown, seconds(busyTimeout().count()));
    }

    static bool isPasswordProblem(const QString& text) {
        return text.contains(QLatin1String("password authentication failed")) ||
               text.contains(QLatin1String("no password supplied"));
    }

    static bool isConnectionLost(const QSqlError& error) {
        const QString text = error.databaseText() + error.driverText();
        return error.type() == QSqlError::ConnectionError || text.contains(QLatin1String("server closed")) ||
               text.contains(QLatin1String("no connection to the server")) ||
               text.contains(QLatin1String("could not connect")) ||
               text.contains(QLatin1String("connection to server")) ||
               text.contains(QLatin1String("terminating connection"));
    }

    // Connects, or says why not in the words the user is told.
    Outcome connectOrRefuse(const QString& name, const QString& location) const {
        const ServerLine line = parseLine(location);
        if (line.refusal)
            return Outcome::failure(*line.refusal);
        if (auto failure = connect(name, location))
            return Outcome::failure(tr("Cannot open the register database %1: %2")
                                        .arg(shownLine(location), problem(*failure, location).text));
        return Outcome::success();
    }

    // Reads what the connection's schema holds; writes nothing.
    Probe probe(QSqlDatabase& db, const QString& location) const {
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
            return {LocationCheck{Location::Missing,
                                  tr("The database %1 (schema %2) on the server of %3 holds no register yet.")
                                      .arg(database, schema, shown)}};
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

    // Brings the schema to this program's version in one transaction, under a lock of its own so that two
    // workstations never both do it; the version is read again under that lock.
    std::optional<QSqlError> upgrade(QSqlDatabase& db) const {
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

    // Applies the steps after the register's version, inside a transaction begun on db that holds the schema lock.
    static std::optional<QSqlError> applySteps(QSqlDatabase& db) {
        if (auto failure = execSql(
                db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Version integer NOT NULL)").arg(kVersionTable)))
            return failure;
        QSqlError error;
        const auto current =
            scalar(db, QStringLiteral("SELECT coalesce(max(Version), 0) FROM %1").arg(kVersionTable), &error);
        if (!current)
            return error;
        for (const UpgradeStep& step : upgradeSteps()) {
            if (step.version <= current->toInt())
                continue;
            for (const QString& statement : step.statements()) {
                if (auto failure = execSql(db, statement))
                    return failure;
            }
        }
        if (auto failure = execSql(db, QStringLiteral("DELETE FROM %1").arg(kVersionTable)))
            return failure;
        return execSql(db, QStringLiteral("INSERT INTO %1 (Version) VALUES (?)").arg(kVersionTable),
                       {upgradeSteps().back().version});
    }
};

} // namespace

const Engine& postgresEngine() {
    static const PostgresEngine engine;
    // Both engines write the same schema version.
    Q_ASSERT(upgradeSteps().back().version == registerVersion());
    return engine;
}

} // namespace corvane
