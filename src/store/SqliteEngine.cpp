// SPDX-License-Identifier: MIT
#include "store/SqliteEngine_p.h"

#include "platform/BuildFile.h"
#include "store/Statement.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <memory>

namespace corvane {

namespace sqlite {

namespace {

// A register file taking a copy's or an import's rows: an existing one in a write transaction, or a new one built
// under a temporary name beside it and put in place by commit().
class SqliteFill final : public TransactionFill {
public:
    SqliteFill(const Engine& engine, QString location, QString connection, std::unique_ptr<BuildFile> build)
        : TransactionFill(engine, std::move(location), std::move(connection)), m_build(std::move(build)) {}

    ~SqliteFill() override {
        // The connection goes before the build file, whose removal closes a handle on the file (and with it every
        // lock of this process on it).
        close();
        m_build.reset();
    }

    Outcome commit() override {
        if (Outcome committed = TransactionFill::commit(); !committed.ok())
            return committed;
        if (!m_build)
            return Outcome::success();
        close();
        const Result<BuildFile::Placed> placed = m_build->place(location());
        if (!placed.ok())
            return Outcome::failure(
                tr("Cannot put the new register in place at %1: %2.").arg(location(), placed.problem().text));
        if (*placed == BuildFile::Placed::TargetExists)
            return Outcome::failure(
                tr("Cannot put the new register in place at %1: a file of that name appeared there meanwhile "
                   "(another copy or import, or a workstation that made a register there). It has not been "
                   "changed.")
                    .arg(location()));
        return Outcome::success();
    }

private:
    std::unique_ptr<BuildFile> m_build;
};

} // namespace

LocationCheck SqliteEngine::check(const QString& location) const {
    if (auto problem = fileProblem(location))
        return *problem;
    const QString name = newConnectionName("probe");
    LocationCheck result{Location::Register, {}};
    // Read-write, so that a journal left by a workstation that stopped in the middle of a commit is rolled
    // back (a read-only connection cannot, and would refuse the file for ever). The file is known to be a
    // register by now.
    if (auto failure = openRaw(name, location, "rw")) {
        result = {Location::Unreadable,
                  tr("Cannot open the register database %1: %2").arg(location, failure->databaseText())};
    } else {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const Probe found = probe(db, location);
        if (found.problem)
            result = *found.problem;
    }
    dropConnection(name);
    return result;
}

Outcome SqliteEngine::create(const QString& location) const {
    const QFileInfo info(location);
    if (info.exists())
        return Outcome::failure(tr("Cannot create a register at %1: a file of that name exists.").arg(location));
    if (!info.absoluteDir().exists())
        return Outcome::failure(tr("Cannot create a register at %1: its folder does not exist.").arg(location));
    // Built under a temporary name and moved into place, so that no workstation ever sees half a register
    // and two workstations creating at once cannot overwrite each other.
    Outcome made;
    {
        Result<std::unique_ptr<RegisterFill>> fill = beginFill(location, FillTarget::NewRegister);
        made = fill.ok() ? (*fill)->commit() : Outcome(fill.problem());
    }
    if (made.ok())
        return Outcome::success();
    if (check(location).kind == Location::Register)
        return Outcome::success(); // another workstation created it a moment ago
    return Outcome::failure(tr("Cannot create a register at %1: %2").arg(location, made.problem().text));
}

Result<std::unique_ptr<RegisterFill>> SqliteEngine::beginFill(const QString& location, FillTarget target) const {
    using Started = Result<std::unique_ptr<RegisterFill>>;
    // A build that a killed copy or import left beside the target goes first, whatever is at the target now; one
    // going on stays.
    removeAbandonedBuilds({location});
    const LocationCheck found = check(location);
    if (found.kind == Location::Register && target == FillTarget::EmptyRegister) {
        const QString name = newConnectionName("fill");
        if (const Outcome opened = openRegister(name, location); !opened.ok())
            return opened.problem();
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (auto failure = beginWrite(db)) {
            db = QSqlDatabase();
            dropConnection(name);
            return problem(*failure, location);
        }
        return std::make_unique<SqliteFill>(*this, location, name, nullptr);
    }
    if (found.kind == Location::Register)
        return Started::failure(tr("Cannot make a new register at %1: a file of that name exists.").arg(location));
    if (found.kind != Location::Missing)
        return Started::failure(found.message);

    Result<std::unique_ptr<BuildFile>> build = BuildFile::create(location);
    if (!build.ok())
        return Started::failure(tr("Cannot make a new register at %1: %2.").arg(location, build.problem().text));
    const QString name = newConnectionName("fill-new");
    std::optional<QSqlError> failure = openRaw(name, (*build)->path(), "rw");
    if (!failure) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        failure = applySettings(db);
        if (!failure)
            failure = beginWrite(db);
        if (!failure)
            failure = applySteps(db);
    }
    if (failure) {
        const QString text = problem(*failure, location).text;
        dropConnection(name);
        return Started::failure(text);
    }
    return std::make_unique<SqliteFill>(*this, location, name, std::move(*build));
}

Outcome SqliteEngine::openToRead(const QString& name, const QString& location) const {
    const auto refused = [&](const QString& text) {
        dropConnection(name);
        return Problem{Problem::Kind::CannotOpen, text, tr("Register Database")};
    };
    if (auto problem = fileProblem(location, FileUse::Read))
        return refused(problem->message);
    if (auto failure = openRaw(name, location, "ro"))
        return refused(tr("Cannot open the register database %1: %2").arg(location, failure->databaseText()));
    bool unfinishedChange = false;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A read-only connection cannot roll back the journal of a change a workstation did not finish.
        QSqlError error;
        unfinishedChange =
            !scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error) && primaryCode(error) == ReadOnly;
    }
    // Such a journal is rolled back by a connection that may write, where the file may be written: the file then
    // holds what was committed, which is what every reader must see. Nothing else is ever written: an older
    // register is read as it is.
    if (unfinishedChange && QFileInfo(location).isWritable() && !fileProblem(location)) {
        dropConnection(name);
        if (auto failure = openRaw(name, location, "rw"))
            return refused(tr("Cannot open the register database %1: %2").arg(location, failure->databaseText()));
    }
    Probe found;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        found = probe(db, location);
    }
    if (found.problem)
        return refused(found.problem->message);
    return Outcome::success();
}

Result<int> SqliteEngine::schemaVersion(QSqlDatabase& db, const QString& location) const {
    QSqlError error;
    const auto version = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
    if (!version)
        return problem(error, location);
    return version->toInt();
}

Outcome SqliteEngine::openRegister(const QString& name, const QString& location) const {
    if (auto problem = fileProblem(location))
        return Problem{Problem::Kind::CannotOpen, problem->message, tr("Register Database")};
    std::optional<QString> failed;
    if (auto failure = openRaw(name, location, "rw")) {
        failed = tr("Cannot open the register database %1: %2").arg(location, failure->databaseText());
    } else {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Errors carry SQLite's extended codes, which tell a register replaced under the connection (a repair
        // at another workstation) from a read-only file.
        if (sqlite3* handle = handleOf(db))
            sqlite3_extended_result_codes(handle, 1);
        // Nothing is written before the file is known to be a register.
        const Probe found = probe(db, location);
        if (found.problem)
            failed = found.problem->message;
        else if (auto settings = applySettings(db))
            failed = problem(*settings, location).text;
        else if (found.version < registerVersion()) {
            if (auto upgraded = upgrade(db, *this))
                failed = problem(*upgraded, location).text;
        }
    }
    if (!failed)
        return Outcome::success();
    dropConnection(name);
    return Problem{Problem::Kind::CannotOpen, *failed, tr("Register Database")};
}

std::optional<QSqlError> SqliteEngine::connect(const QString& name, const QString& location) const {
    auto failure = openRaw(name, location, "rw");
    if (!failure) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        failure = applySettings(db);
    }
    if (failure)
        dropConnection(name);
    return failure;
}

std::optional<QSqlError> SqliteEngine::beginWrite(QSqlDatabase& db) const {
    return execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
}

QString SqliteEngine::insertSql(const TableInfo& table, const QStringList& columns) const {
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table.table);
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
        .arg(table.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// The connection's last rowid stays from an earlier insert when this one stored nothing.
QVariant SqliteEngine::insertedKey(QSqlQuery& query) const {
    return query.numRowsAffected() == 1 ? query.lastInsertId() : QVariant();
}

// The identity column's own collation (NOCASE) ignores ASCII letter case; NULL sorts first.
QString SqliteEngine::identityKey(const QString& column) const {
    return column;
}

// A gauge reference column has no collation of its own: the comparison names the one its index was made with.
QString SqliteEngine::referenceKey(const QString& column) const {
    return column + QStringLiteral(" COLLATE NOCASE");
}

QString SqliteEngine::identityParameter() const {
    return QStringLiteral("?");
}

QString SqliteEngine::identityOrder(const QString& column) const {
    return column;
}

QString SqliteEngine::nullSafeEqual(const QString& column) const {
    return column + QStringLiteral(" IS ?");
}

// LIKE ignores the case of ASCII letters by itself.
QString SqliteEngine::containsText(const QString& column) const {
    return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

std::optional<qint64> SqliteEngine::clockAhead(const QSqlDatabase&, const QString& location,
                                               const std::function<QDateTime()>& now) const {
    // The file server's clock: it sets the modification time of a file written beside the register now.
    QTemporaryFile probe(QFileInfo(location).absolutePath() + QStringLiteral("/.corvane-clock-XXXXXX"));
    const QDateTime before = now();
    if (!probe.open() || probe.write("clock", 5) != 5 || !probe.flush())
        return std::nullopt;
    const QDateTime after = now();
    const QDateTime written = QFileInfo(probe.fileName()).fileTime(QFileDevice::FileModificationTime);
    if (!written.isValid())
        return std::nullopt;
    return written.toUTC().msecsTo(before.addMSecs(before.msecsTo(after) / 2));
}

Problem SqliteEngine::problem(const QSqlError& error, const QString& location) const {
    const QString title = tr("Register Database");
    switch (primaryCode(error)) {
    case Busy:
    case Locked:
        return {Problem::Kind::Engine, lockedText(location), title};
    case Constraint: {
        // SQLite says which rule in the message's first words.
        const QString detail = error.databaseText();
        const ConstraintKind kind = detail.startsWith(QLatin1String("UNIQUE constraint")) ? ConstraintKind::Unique
                                    : detail.startsWith(QLatin1String("CHECK constraint")) ||
                                            detail.startsWith(QLatin1String("NOT NULL constraint"))
                                        ? ConstraintKind::Value
                                        : ConstraintKind::Other;
        return constraintProblem(kind, location, detail);
    }
    case ReadOnly:
        if (error.nativeErrorCode().toInt() == SQLITE_READONLY_DBMOVED)
            return {Problem::Kind::Engine,
                    tr("The register database %1 was replaced at another workstation (a repair) while this "
                       "window had it open: nothing was stored. Close the window and open it again to work on "
                       "the register now in place.")
                        .arg(location),
                    title};
        return {Problem::Kind::Engine, tr("The register database %1 cannot be written: it is read-only.").arg(location),
                title};
    case Full:
        return {Problem::Kind::Engine,
                tr("The register database %1 cannot be written: the disk is full.").arg(location), title};
    case IoErr:
        // SQLite words every failed read or write alike; the commonest causes are named.
        return {Problem::Kind::Engine,
                tr("The register database %1 could not be read or written (%2): the disk may be full, a file may "
                   "have reached the largest size allowed (ulimit -f), or the share may be gone. Nothing "
                   "half-written was stored.")
                    .arg(location, error.databaseText()),
                title};
    case Corrupt:
    case NotADb:
        return {Problem::Kind::Engine,
                tr("The register database %1 is damaged (%2). Run the repair or restore a backup copy.")
                    .arg(location, error.databaseText()),
                title};
    default:
        return {Problem::Kind::Engine, tr("The register database %1 reported an error: %2").arg(location, error.text()),
                title};
    }
}

bool SqliteEngine::refusedByRule(const QSqlError& error) const {
    const int code = primaryCode(error);
    return code == Constraint || code == Auth;
}

} // namespace sqlite

const Engine& sqliteEngine() {
    static const sqlite::SqliteEngine engine;
    // Both engines write the same schema version.
    Q_ASSERT(sqlite::upgradeSteps().back().version == registerVersion());
    return engine;
}

} // namespace corvane
