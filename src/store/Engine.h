// SPDX-License-Identifier: MIT
#pragma once

// The database engine behind the store, in one place. Everything that differs between engines (file checks,
// schema statements, connection settings, transactions that take the write lock, repair, the wording of engine
// errors) lives behind this interface; SqliteEngine.cpp is the embedded default. A server engine is a new
// implementation chosen by engineFor(), not a change to the record views. What the engines share is in Engine.cpp,
// so that neither engine's file depends on the other's.

#include "platform/Outcome.h"
#include "store/Register.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

struct RepairProblem {
    int number;
    QString description;
};

struct RepairReport {
    // Set when the file was not touched (not a register, missing, backup impossible). Without a title of its own:
    // the repair's window tells it under its own.
    std::optional<Problem> refusal;
    bool olderFormat = false; // refused as a register file of the older format (see LocationCheck)
    QString backupPath;
    // Lines the closing message carries after "End of repair procedure!": what came back of each table when the
    // register was rebuilt, and where the copy of the register as it was is kept.
    QString summary;
    QList<RepairProblem> problems; // in the order found; empty after a successful repair
};

// Which current value of Lock lets a conditional lock write through.
enum class LockRule {
    OnlyIfFree,     // Lock is null or empty
    IfFreeOrHeldBy, // ... or equals the given reference
    OnlyIfHeldBy,   // Lock equals the given reference
};

// One row of a read through Engine::forEachCells: its values by column, read as they are needed and never made into
// a list of QVariants.
class RowCells {
public:
    virtual bool isNull(int column) const = 0;
    // A number: a whole or real number as stored, or a text that reads as one in C notation; none for a null or
    // anything else.
    virtual std::optional<double> number(int column) const = 0;
    // A text's UTF-8 bytes (a number as the engine writes it), valid until the next call on these cells.
    virtual QByteArrayView text(int column) const = 0;

protected:
    ~RowCells() = default;
};

// Rows appended to one table inside a write transaction (a copy or an import into a new register): each value
// stored as it is given (a null or a null QString as NULL), nothing read back.
class RowAppender {
public:
    virtual ~RowAppender() = default;
    // The values in the order of the table's columns. False once storing failed (error() says why); nothing more is
    // stored after that.
    virtual bool append(const QVariantList& values) = 0;
    // Stores what is still held back; false when it could not.
    virtual bool finish() = 0;
    virtual const QSqlError& error() const = 0;
};

// A register taking the rows of a copy or an import, open on db() inside a write transaction.
class RegisterFill {
public:
    // Unless committed: rolled back, and whatever was made for the fill removed (never anything else).
    virtual ~RegisterFill() = default;
    virtual QSqlDatabase db() const = 0;
    // Commits, and puts a register built aside in place; the failure as the user is told it.
    virtual Outcome commit() = 0;
};

class Engine;

// A fill on a connection of its own, inside the write transaction begun there: commit() commits it, and going
// without it closes the connection, which rolls back.
class TransactionFill : public RegisterFill {
public:
    TransactionFill(const Engine& engine, QString location, QString connection);
    ~TransactionFill() override;
    TransactionFill(const TransactionFill&) = delete;
    TransactionFill& operator=(const TransactionFill&) = delete;

    QSqlDatabase db() const override;
    Outcome commit() override;

protected:
    const QString& location() const { return m_location; }
    // Closes the connection (rolling back what was not committed).
    void close();

private:
    const Engine& m_engine;
    QString m_location;
    QString m_connection;
};

// What a fill may go into.
enum class FillTarget {
    EmptyRegister, // an existing register (the writer tests it for rows) or a new one
    NewRegister,   // a new one only where the location is a file; on a server as EmptyRegister
};

// How a whole-table walk hands over a text that is not valid UTF-8.
enum class InvalidText { Replaced, AsBytes };

// A call that can fail returns an Outcome or a Result carrying the problem as the user is told it (platform/Outcome.h).
// The calls that wrap QSqlDatabase's own (connect, beginWrite, holdTables, beginRead, forEachRow, RowAppender and
// Transaction) keep the QSqlError Qt gives, in Qt's manner: the caller makes it a problem through problem(), since
// only the caller knows the location and what the statement was for. A problem callback is used only where a
// long-lived object reports on many operations (a record view's problem handler).
class Engine {
public:
    virtual ~Engine() = default;

    virtual LocationCheck check(const QString& location) const = 0;
    // What is wrong with the location as it is written, found without reaching it (a connection line that holds a
    // password, or that the engine cannot use): the refusal as the user is told it. Nothing when it may be tried.
    virtual std::optional<QString> lineProblem(const QString& location) const;
    // The location as messages show it (shownLocation).
    virtual QString shown(const QString& location) const { return location; }
    virtual Outcome create(const QString& location) const = 0;
    // Opens the register at location to take the rows of a copy or an import: inside a write transaction, on an
    // existing register (FillTarget::EmptyRegister only) or on a new one made for it. A new register appears only
    // when the fill is committed: a file is built under a temporary name beside location and put in place by a rename
    // that never replaces a file that appeared meanwhile; a server's tables are made inside the fill's transaction.
    // The writer holds the tables and tests them for rows. On failure nothing was made; the reason as the user is
    // told it.
    virtual Result<std::unique_ptr<RegisterFill>> beginFill(const QString& location, FillTarget target) const = 0;
    // Adds and opens the connection `name` on the register at location with the engine's settings, upgrading an
    // older schema first. On failure the connection is removed again and the problem names the location.
    virtual Outcome openRegister(const QString& name, const QString& location) const = 0;
    // Adds and opens the connection `name` with the engine's settings and nothing more: no check of what is there,
    // no upgrade. For programs that look at or copy a register with SQL of their own. The engine's error when it
    // could not connect (the connection is removed again).
    virtual std::optional<QSqlError> connect(const QString& name, const QString& location) const = 0;
    // Adds and opens the connection `name` on the register at location for reading only (a copy's source): nothing
    // is written to it, so a register on a read-only share, a read-only file or another user's file can be read. A
    // register of an older schema version is read as it is, never upgraded (schemaVersion says which columns and
    // tables it has). On failure the connection is removed again and the problem names the location.
    virtual Outcome openToRead(const QString& name, const QString& location) const = 0;
    // The schema version of the register open on db, as it records it; the engine's error when it could not be read.
    virtual Result<int> schemaVersion(QSqlDatabase& db, const QString& location) const = 0;
    // True when db, open on the register at location, may serve the next activation of a view as it is: the view
    // keeps it instead of connecting again. A file is opened afresh every time (opening is cheap, and a rebuilt file
    // put in place is the one opened); a server's login costs tens of milliseconds, so a connection that still
    // answers is kept.
    virtual bool keepsConnection(QSqlDatabase& db) const;
    // True when one more connection to a register costs next to nothing (a file, opened in a moment), so that a long
    // read may be split between connections in threads of their own; false where a connection is a login.
    virtual bool connectsCheaply() const { return false; }
    // Begins a transaction that holds the write lock from its start (waiting up to the busy timeout for it);
    // the engine's error when it could not.
    virtual std::optional<QSqlError> beginWrite(QSqlDatabase& db) const = 0;

    // Inside a write transaction on db: keeps every other connection from writing into the tables until it ends,
    // waiting up to the busy timeout; the engine's error when it could not. A file's write transaction holds the
    // whole file already.
    virtual std::optional<QSqlError> holdTables(QSqlDatabase& db, const QStringList& tables) const;

    // Begins a transaction in which every statement reads the register as it stood at its start; the engine's
    // error when it could not.
    virtual std::optional<QSqlError> beginRead(QSqlDatabase& db) const;

    // INSERT of one row with these columns (one positional placeholder each) that inserts nothing when a row with
    // the same identity exists already.
    virtual QString insertSql(const TableInfo& table, const QStringList& columns) const = 0;
    // The surrogate key of the row the insertSql statement just stored; null when it stored none.
    virtual QVariant insertedKey(QSqlQuery& query) const = 0;
    // Identities compare and sort ignoring ASCII letter case. identityKey is the expression of the identity column
    // that does, identityParameter the one placeholder in the same form: "identityKey(c) = identityParameter()".
    virtual QString identityKey(const QString& column) const = 0;
    virtual QString identityParameter() const = 0;
    // A gauge reference (GaugeNo1 .. 6) compared as identities are, in the form the GaugeRef indexes serve:
    // "referenceKey(c) = identityParameter()".
    virtual QString referenceKey(const QString& column) const = 0;
    // The ORDER BY term for the identity order: ignoring case, rows without an identity first.
    virtual QString identityOrder(const QString& column) const = 0;
    // A condition on Lock for the rule; IfFreeOrHeldBy and OnlyIfHeldBy take the reference as one placeholder. The
    // same on both engines.
    QString lockCondition(LockRule rule) const;
    // What ends a SELECT of one row inside a write transaction so that no other connection can change the row before
    // the transaction ends: nothing where the write transaction holds the whole register already (a file), a row
    // lock on a server.
    virtual QString lockedRead() const { return {}; }
    // A condition true when the column holds the value of its one placeholder, a null matching a null (SQLite's
    // "IS ?"; a server engine's "IS NOT DISTINCT FROM ?").
    virtual QString nullSafeEqual(const QString& column) const = 0;
    // A condition true when the text column holds the pattern of its one placeholder, a LIKE pattern with "\\" as
    // its escape, ignoring the case of ASCII letters (as identities compare) on every engine.
    virtual QString containsText(const QString& column) const = 0;

    // Runs a SELECT on db and hands each row's values to visit, in the types Qt's driver gives
    // them (a null as a null QVariant). For whole-table walks, which an engine's own interface reads faster than a
    // QSqlQuery: nothing is cached. The engine's error when the statement failed.
    // A text that is not valid UTF-8 (which a file's columns may hold) comes as its bytes, a QByteArray, with
    // InvalidText::AsBytes, and with the invalid bytes replaced with InvalidText::Replaced.
    // The statement may take positional parameters: one value of parameters each.
    virtual std::optional<QSqlError> forEachRow(const QSqlDatabase& db, const QString& sql,
                                                const std::function<void(const QVariantList&)>& visit,
                                                InvalidText invalid = InvalidText::Replaced,
                                                const QVariantList& parameters = {}) const;

    // forEachRow for reads of many rows of numbers and short texts (the due list): visit gets each row's cells.
    // A file's rows are read through SQLite's own calls, with no value made into a QVariant.
    virtual std::optional<QSqlError> forEachCells(const QSqlDatabase& db, const QString& sql,
                                                  const QVariantList& parameters,
                                                  const std::function<void(const RowCells&)>& visit) const;

    // Appends rows to table through db, inside the write transaction already begun there. By default batched
    // multi-row INSERTs (few round trips to a server); an engine may store them through its own interface.
    virtual std::unique_ptr<RowAppender> appender(const QSqlDatabase& db, const TableInfo& table) const;

    // Inside the write transaction on db, just before History entries are inserted whose times were counted back
    // from savedAt (the workstation's clock at the save, kept text): where the server stamps the entries' time
    // itself, it takes their ages from it. The engine's error when it could not.
    virtual std::optional<QSqlError> historySavedAt(const QSqlDatabase& db, const QString& savedAt) const;
    // How far the workstation's clock is ahead of the register's (the server's clock, or the file server's as the
    // time of a file written beside the register now), in milliseconds; negative when behind. db is open on the
    // register at location; now reads the workstation's clock. Nothing when it could not be measured.
    virtual std::optional<qint64> clockAhead(const QSqlDatabase& db, const QString& location,
                                             const std::function<QDateTime()>& now) const = 0;
    // The engine's error as the user is told it, naming the location.
    virtual Problem problem(const QSqlError& error, const QString& location) const = 0;
    // True when a rule of the register refused the statement (a constraint, a trigger, a missing permission), as
    // opposed to the register being out of reach, busy or damaged.
    virtual bool refusedByRule(const QSqlError& error) const = 0;

    // The engine's own repair, keeping the register as it was in a backup copy beside it. A sound register is
    // re-indexed and compacted in place; a damaged one is rebuilt from every row that can still be read, and the
    // History entries of the rows it lost name station (the repairing workstation's lock reference).
    virtual RepairReport repair(const QString& location, const QString& station) const = 0;
};

const Engine& engineFor(const QString& location);
// Whether the engine for location keeps its register on a database server (the location is a connection line), not
// in a file. What a location means is the engines' to say: a window asks here, never tests the text itself.
bool onDatabaseServer(const QString& location);
// The engine a connection is open through.
const Engine& engineOf(const QSqlDatabase& db);

// The failure of a change's history entries to be kept (the change is then rolled back), as the user is told it:
// a refusal by a rule of the register says that the change was not stored because its history entry could not be
// kept; anything else is told as the engine tells it.
Problem historyProblem(const QSqlError& error, const QString& location, const QString& identity);

// The engines' words for a statement a rule of the register refused, naming the location as shown: the identity
// index's unique failure (another record has the same identity), a value a column cannot hold (a CHECK, NOT NULL
// or a server's data exception; column empty when the message names none), and any other refusal (a trigger, a
// constraint of another kind). detail is the engine's own message.
Problem sameIdentityProblem(const QString& shown, const QString& detail);
Problem refusedValueProblem(const QString& shown, const QString& column, const QString& detail);
Problem refusedChangeProblem(const QString& shown, const QString& detail);
// Which of those a constraint failure is, from the engine's message, when kind is the failure's kind.
enum class ConstraintKind { Unique, Value, Other };
Problem constraintProblem(ConstraintKind kind, const QString& shown, const QString& detail);

// An engine's message as a user reads it: its first line, without a severity before it or an error code after it
// (a server's "ERROR:  relation ... does not exist\nLINE 1: ...\n(42P01)" as "relation ... does not exist").
QString engineMessage(const QString& text);

// The column of a register table that a constraint's message names (as "Gauges.CalDate1", "gauges_caldate1_check"
// or the expression of a CHECK), ignoring case; empty when it names none.
QString columnNamedIn(const QString& message);

// Each engine's one instance, defined in the engine's own file; everything else reaches them through engineFor().
const Engine& sqliteEngine();
const Engine& postgresEngine();

// A write transaction that rolls back unless committed.
class Transaction {
public:
    Transaction(QSqlDatabase db, const Engine& engine);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const { return m_active; }
    bool commit();
    const QSqlError& error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QSqlError m_error;
};

// Runs work in one write transaction on db and commits it when work returns true; otherwise it is rolled back.
// False when work failed (it tells its own errors) or the transaction could not begin or commit (the error handed
// to failed).
bool inWriteTransaction(const QSqlDatabase& db, const Engine& engine, const std::function<bool()>& work,
                        const std::function<void(const QSqlError&)>& failed);

} // namespace corvane
