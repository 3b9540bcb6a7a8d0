// SPDX-License-Identifier: MIT
#include "store/PostgresEngine_p.h"

#include <QDateTime>
#include <QSqlQuery>

namespace corvane {

namespace postgres {

namespace {

// Stores nothing: its first append fails with the reason it was given.
class RefusingAppender final : public RowAppender {
public:
    explicit RefusingAppender(QSqlError why) : m_why(std::move(why)) {}
    // Every append fails, so the first row a caller offers is refused and error() gives the reason
    // handed to the constructor; finish() reports success because no row was ever held.
    bool append(const QVariantList&) override { return false; }
    bool finish() override { return true; }
    const QSqlError& error() const override { return m_why; }

private:
    QSqlError m_why;
};

} // namespace

// Connects under a fresh name and probes the place. Missing means an empty place, and upgrade
// builds the register there. Any other probe problem refuses. A probe with no problem at all
// leaves the database untouched and the create succeeds.
Outcome PostgresEngine::create(const QString& location) const {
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
    // Dropped on every path: a create keeps no connection, whether it succeeded or not.
    dropConnection(name);
    if (failed)
        return Outcome::failure(tr("Cannot create a register at %1: %2").arg(shownLine(location), *failed));
    return Outcome::success();
}

// On success the connection stays open, inside the fill's open transaction, and the
// TransactionFill reaches it by its name. On any failure it is dropped before returning.
Result<std::unique_ptr<RegisterFill>> PostgresEngine::beginFill(const QString& location, FillTarget) const {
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
        // The probe runs only after the advisory lock is held. A second fill waiting on that lock
        // therefore sees the first fill's committed tables, or none if the first one rolled back,
        // since a transaction-level advisory lock is released at commit or rollback.
        const Probe found = probe(db, location);
        if (found.problem && found.problem->kind != Location::Missing)
            failed = found.problem->message;
        else if (found.problem || found.version < registerVersion()) {
            if (auto failure = applySteps(db))
                failed = problem(*failure, location).text;
        }
    }
    if (failed) {
        // The local handle is released first, so no copy of the connection is alive when it is
        // dropped.
        db = QSqlDatabase();
        dropConnection(name);
        return Started::failure(*failed);
    }
    return std::make_unique<TransactionFill>(*this, location, name);
}

// On success the connection stays open under name for the caller. Every refusal, including a
// failed connect, comes back as CannotOpen under title().
Outcome PostgresEngine::openToRead(const QString& name, const QString& location) const {
    if (const Outcome connected = connectOrRefuse(name, location); !connected.ok())
        return Problem{Problem::Kind::CannotOpen, connected.problem().text, title()};
    std::optional<QString> failed;
    {
        // Scoped so this handle is gone before dropConnection below runs on failure.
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

// Unlike openToRead, an older register is upgraded here before use; a probe problem or a failed
// upgrade drops the connection.
Outcome PostgresEngine::openRegister(const QString& name, const QString& location) const {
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

// A plain BEGIN keeps the server's default isolation, so each statement sees what was committed
// when it started.
std::optional<QSqlError> PostgresEngine::beginWrite(QSqlDatabase& db) const {
    // Row locks are taken by the statements themselves; lock_timeout bounds every wait for them.
    return execSql(db, QStringLiteral("BEGIN"));
}

// EXCLUSIVE mode conflicts with the locks that INSERT, UPDATE and DELETE take, but not with the
// one a plain SELECT takes. The table names are joined as given, e.g. "LOCK TABLE a, b IN
// EXCLUSIVE MODE".
std::optional<QSqlError> PostgresEngine::holdTables(QSqlDatabase& db, const QStringList& tables) const {
    // Readers go on; writers wait for the commit. lock_timeout bounds the wait.
    return execSql(db, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
}

// Repeatable read gives every statement of the read the same snapshot. Read only makes any write
// fail with 25006, which problem() words as read-only.
std::optional<QSqlError> PostgresEngine::beginRead(QSqlDatabase& db) const {
    return execSql(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
}

// For columns A and B on table T this gives "INSERT INTO T (A, B) VALUES (?, ?) ON CONFLICT DO
// NOTHING RETURNING <key>". A conflicting row is skipped and returns no row. With no columns,
// DEFAULT VALUES is used and there is no ON CONFLICT clause.
QString PostgresEngine::insertSql(const TableInfo& table, const QStringList& columns) const {
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table.table, kRowKey);
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING RETURNING %4")
        .arg(table.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), kRowKey);
}

// An invalid QVariant when RETURNING gave no row, as after an insert skipped by ON CONFLICT DO
// NOTHING.
QVariant PostgresEngine::insertedKey(QSqlQuery& query) const {
    return query.next() ? query.value(0) : QVariant();
}

// Appended to a SELECT, it locks the rows read until the transaction ends; waiting for them is
// bounded by lock_timeout.
QString PostgresEngine::lockedRead() const {
    return QStringLiteral(" FOR UPDATE");
}

// Column and parameter both go through foldedIdentity, so an identity comparison matches values
// under the same folding on both sides.
QString PostgresEngine::identityKey(const QString& column) const {
    return foldedIdentity(column);
}

QString PostgresEngine::referenceKey(const QString& column) const {
    return foldedIdentity(column);
}

// The cast gives the bound parameter a type before foldedIdentity is applied to it.
QString PostgresEngine::identityParameter() const {
    return foldedIdentity(QStringLiteral("CAST(? AS text)"));
}

// PostgreSQL sorts nulls last in ascending order by default; NULLS FIRST puts rows without an
// identity ahead.
QString PostgresEngine::identityOrder(const QString& column) const {
    return foldedIdentity(column) + QStringLiteral(" NULLS FIRST");
}

// Unlike "=", IS NOT DISTINCT FROM is true when both sides are null, so a null bound value finds
// rows whose column is null.
QString PostgresEngine::nullSafeEqual(const QString& column) const {
    return column + QStringLiteral(" IS NOT DISTINCT FROM ?");
}

// The SQL reads ESCAPE '\', so a backslash in the bound pattern makes the % or _ after it match
// literally.
QString PostgresEngine::containsText(const QString& column) const {
    // Under the "C" collation only ASCII letters fold, as on a file.
    return QStringLiteral("(%1 COLLATE \"C\") ILIKE ? ESCAPE '\\'").arg(column);
}

// Maps the SQLSTATE to a message. Order matters: 23505 is tested before the wider class 23, and
// 23514, 23502 and class 22 before the other 23 codes.
Problem PostgresEngine::problem(const QSqlError& error, const QString& location) const {
    const QString shown = shownLine(location);
    const QString code = error.nativeErrorCode();
    // The server's own text is preferred; the driver's combined text is used only when the server
    // gave none.
    const QString text = engineMessage(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    const auto engine = [&](const QString& message) { return Problem{Problem::Kind::Engine, message, title()}; };
    // 55P03 is lock_not_available (lock_timeout ran out) and 40P01 a deadlock; both are told as a
    // lock held too long.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
        return engine(lockedText(shown));
    // 57014 is a cancelled statement, as statement_timeout causes. The seconds repeat the bound
    // set in connect: a 5000 ms busy timeout gives max(15000, 30000), shown as "30".
    if (code == QLatin1String("57014"))
        return engine(tr("The register database %1 did not finish a statement within %2 seconds; nothing of it "
                         "was stored. Please try again later.")
                          .arg(shown, seconds(std::max<qint64>(busyTimeout().count() * 3, 30000))));
    // The rules of the register: integrity constraints (23...) and values a column's type cannot hold (22...).
    if (code == QLatin1String("23505"))
        return constraintProblem(ConstraintKind::Unique, shown, text.trimmed());
    if (code == QLatin1String("23514") || code == QLatin1String("23502") || code.startsWith(QLatin1String("22")))
        return constraintProblem(ConstraintKind::Value, shown, text.trimmed());
    // The remaining integrity codes, such as foreign keys, and P0001, an exception raised by a
    // server function.
    if (code.startsWith(QLatin1String("23")) || code == QLatin1String("P0001"))
        return constraintProblem(ConstraintKind::Other, shown, text.trimmed());
    // Class 28 is an authorization failure. The message text is also checked, for password
    // failures that arrive without that code.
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
    // Class 08 is a connection exception and 57P an operator intervention such as a server
    // shutdown.
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) || isConnectionLost(error))
        return engine(tr("The connection to the server of the register database %1 failed or was lost (%2). "
                         "Nothing half-written was stored. Check that the server is running and can be reached, "
                         "then try again.")
                          .arg(shown, text.trimmed()));
    // Words, not the server's code: its message says what happened.
    return engine(tr("The register database %1 reported an error: %2").arg(shown, text.trimmed()));
}

// True for the same codes that problem() words as the register's rules or a missing permission:
// classes 23 and 22, 42501 and P0001.
bool PostgresEngine::refusedByRule(const QSqlError& error) const {
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("23")) || code.startsWith(QLatin1String("22")) ||
           code == QLatin1String("42501") || code == QLatin1String("P0001");
}

// set_config with is_local true holds the value only until the current transaction ends, so this
// has to run inside the write transaction it stamps. A failure is caught through the callback and
// returned.
std::optional<QSqlError> PostgresEngine::historySavedAt(const QSqlDatabase& db, const QString& savedAt) const {
    std::optional<QSqlError> failed;
    runStatement(db, QStringLiteral("SELECT set_config('%1', ?, true)").arg(kHistorySavedAt), {savedAt},
                 [&failed](const QSqlError& error) { failed = error; });
    return failed;
}

// For the History table, the current user's right to copy is checked first; every other table gets
// the base appender unchanged.
std::unique_ptr<RowAppender> PostgresEngine::appender(const QSqlDatabase& db, const TableInfo& table) const {
    // A copy keeps every entry as it was kept, time and login included (the trigger lets the table's owner).
    // Failing, the transaction is spoiled and the first append says why.
    if (&table == &historyTable()) {
        // Anyone else's entries would all be stamped with the time and login of the copy: the history would
        // say the copy made them. Refused at the first entry, so a register without a history copies all the
        // same.
        std::optional<QSqlQuery> owner =
            runStatement(db,
                         QStringLiteral("SELECT pg_has_role(current_user, relowner, 'USAGE') FROM pg_catalog.pg_class "
                                        "WHERE oid = to_regclass('%1')")
                             .arg(table.table),
                         {}, [](const QSqlError&) {});
        // A refusal is given only when the query ran, found the table and said no. A failed query
        // or an absent table (to_regclass gives null, so no row) goes on to the copy.
        if (owner && owner->next() && !owner->value(0).toBool())
            return std::make_unique<RefusingAppender>(
                QSqlError(QString(),
                          tr("only the owner of the register's tables can copy a history into it as it was kept; as "
                             "another user the server would date and sign every entry as the copy's"),
                          QSqlError::StatementError, QStringLiteral("42501")));
        // The copy flag is local to the transaction; a failure to set it is ignored here.
        runStatement(db, QStringLiteral("SELECT set_config('%1', 'on', true)").arg(kHistoryCopy), {},
                     [](const QSqlError&) {});
    }
    return Engine::appender(db, table);
}

// The result is the middle of the round trip minus the server's time. Asked at 10:00:00.000 and
// answered at 10:00:00.200, the middle is 10:00:00.100; a server reading 10:00:00.050 gives 50.
// Any failure gives nothing.
std::optional<qint64> PostgresEngine::clockAhead(const QSqlDatabase& db, const QString&,
                                                 const std::function<QDateTime()>& now) const {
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

// Opened through openRegister, so an older register is upgraded first. The REINDEX runs table by
// table and stops at the first failure; VACUUM runs only if all three succeeded.
RepairReport PostgresEngine::repair(const QString& location, const QString&) const {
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
        failure = execSql(db, QStringLiteral("VACUUM (ANALYZE) %1, %2, %3")
                                  .arg(gaugesTable().table, jigsTable().table, historyTable().table));
    // The handle is released before the connection is dropped, so no copy of it outlives the
    // repair.
    db = QSqlDatabase();
    dropConnection(name);
    const QString backup = tr("The server keeps no copy of the register before a repair: back the database up "
                              "with pg_dump (for example \"pg_dump -Fc\").");
    // 42501, insufficient privilege, means the tables belong to someone else; it is told as a
    // refusal rather than a problem found.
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
        // QString::toInt gives 0 for an SQLSTATE that is not all digits, such as "XX000".
        report.problems << RepairProblem{failure->nativeErrorCode().toInt(), problem(*failure, location).text};
        return report;
    }
    report.summary = tr("The register's tables on the server are re-indexed and cleaned up (REINDEX, VACUUM "
                        "ANALYZE).\n%1")
                         .arg(backup);
    return report;
}

// Milliseconds to seconds in the shortest form: 5000 gives "5", 2500 gives "2.5".
QString PostgresEngine::seconds(qint64 milliseconds) {
    return QString::number(static_cast<double>(milliseconds) / 1000.0);
}

QString PostgresEngine::lockedText(const QString& shown) {
    return tr("The register database %1 is locked by another workstation or program and stayed locked for %2 "
              "seconds. Please try again later.")
        .arg(shown, seconds(busyTimeout().count()));
}

bool PostgresEngine::isPasswordProblem(const QString& text) {
    return text.contains(QLatin1String("password authentication failed")) ||
           text.contains(QLatin1String("no password supplied"));
}

// True for a connection-type error or for any of the listed phrases in the server's or driver's
// text.
bool PostgresEngine::isConnectionLost(const QSqlError& error) {
    const QString text = error.databaseText() + error.driverText();
    return error.type() == QSqlError::ConnectionError || text.contains(QLatin1String("server closed")) ||
           text.contains(QLatin1String("no connection to the server")) ||
           text.contains(QLatin1String("could not connect")) || text.contains(QLatin1String("connection to server")) ||
           text.contains(QLatin1String("terminating connection"));
}

} // namespace postgres

// A function-local static, so the engine is built once, on first use, even when threads call this
// together.
const Engine& postgresEngine() {
    static const postgres::PostgresEngine engine;
    // Both engines write the same schema version.
    Q_ASSERT(postgres::upgradeSteps().back().version == registerVersion());
    return engine;
}

} // namespace corvane
