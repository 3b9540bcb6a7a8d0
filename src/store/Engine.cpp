// SPDX-License-Identifier: MIT
// What every engine shares: the schema version, the write transaction and the interface's default implementations.
// Each engine's own file includes only this, never the other engine's file; which engine serves a location is
// chosen above them (EngineChoice.cpp).

#include "store/Engine.h"

#include "store/Statement.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace corvane {

int registerVersion() {
    return kCalibrationRecordsVersion;
}

// The transaction is active only when beginWrite succeeded; otherwise error() holds the engine's
// reason and commit() refuses.
Transaction::Transaction(QSqlDatabase db, const Engine& engine) : m_db(std::move(db)) {
    if (auto failure = engine.beginWrite(m_db))
        m_error = *failure;
    else
        m_active = true;
}

// Anything not committed is rolled back here, so an early return inside a transaction undoes its
// writes; the ROLLBACK's own result is not checked.
Transaction::~Transaction() {
    if (m_active) {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("ROLLBACK"));
    }
}

// A failed COMMIT leaves m_active set, so the destructor still issues ROLLBACK.
bool Transaction::commit() {
    if (!m_active)
        return false;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        m_error = query.lastError();
        return false;
    }
    m_active = false;
    return true;
}

// The InvalidText argument is not used here. One list is reused for every row and overwritten
// before the next visit, so a visitor must copy whatever it keeps.
std::optional<QSqlError> Engine::forEachRow(const QSqlDatabase& db, const QString& sql,
                                            const std::function<void(const QVariantList&)>& visit, InvalidText,
                                            const QVariantList& parameters) const {
    std::optional<QSqlError> error;
    std::optional<QSqlQuery> query =
        runStatement(db, sql, parameters, [&error](const QSqlError& failed) { error = failed; });
    if (!query)
        return error;
    const int columns = query->record().count();
    QVariantList values(columns);
    while (query->next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = query->value(i);
        visit(values);
    }
    // next() returns false both at the end and on a read error; only lastError tells them apart.
    if (query->lastError().isValid())
        return query->lastError();
    return std::nullopt;
}

namespace {

// The cells of a row a QSqlQuery read.
class VariantCells final : public RowCells {
public:
    // Holds a reference to the row, so a VariantCells is valid only during the visit call that
    // made it.
    explicit VariantCells(const QVariantList& row) : m_row(row) {}
    bool isNull(int column) const override { return m_row.at(column).isNull(); }
    std::optional<double> number(int column) const override {
        const QVariant& value = m_row.at(column);
        bool ok = false;
        // A NULL leaves ok false, so it gives nullopt just as text that is no number does; only a
        // convertible value gives a number.
        const double number = value.isNull() ? 0.0 : value.toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    QByteArrayView text(int column) const override {
        // The view points into m_text, so it stays valid only until the next text() call on the
        // same cells.
        m_text = m_row.at(column).toString().toUtf8();
        return m_text;
    }

private:
    const QVariantList& m_row;
    mutable QByteArray m_text;
};

} // namespace

std::optional<QSqlError> Engine::forEachCells(const QSqlDatabase& db, const QString& sql,
                                              const QVariantList& parameters,
                                              const std::function<void(const RowCells&)>& visit) const {
    // Each row is wrapped for the visitor's call only, and is read with InvalidText::Replaced.
    return forEachRow(
        db, sql, [&visit](const QVariantList& row) { visit(VariantCells(row)); }, InvalidText::Replaced, parameters);
}

TransactionFill::TransactionFill(const Engine& engine, QString location, QString connection)
    : m_engine(engine), m_location(std::move(location)), m_connection(std::move(connection)) {}

TransactionFill::~TransactionFill() {
    close();
}

QSqlDatabase TransactionFill::db() const {
    // Looks the connection up by name without opening it.
    return QSqlDatabase::database(m_connection, false);
}

// A failed COMMIT is turned into the engine's Problem for m_location; nothing here rolls back.
Outcome TransactionFill::commit() {
    QSqlDatabase connection = db();
    if (auto failure = execSql(connection, QStringLiteral("COMMIT")))
        return m_engine.problem(*failure, m_location);
    return Outcome::success();
}

// The destructor calls this too, so the named connection is dropped whether or not commit ran.
void TransactionFill::close() {
    dropConnection(m_connection);
}

std::optional<QSqlError> Engine::beginRead(QSqlDatabase& db) const {
    if (!db.transaction())
        return db.lastError();
    return std::nullopt;
}

std::optional<QSqlError> Engine::holdTables(QSqlDatabase&, const QStringList&) const {
    return std::nullopt;
}

// An empty lock field counts as free, just like NULL. The two rules with "?" need the station
// bound by the caller at that place in the statement.
QString Engine::lockCondition(LockRule rule) const {
    switch (rule) {
    case LockRule::OnlyIfFree:
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(kLockField);
    case LockRule::IfFreeOrHeldBy:
        return QStringLiteral("(%1 IS NULL OR %1 = '' OR %1 = ?)").arg(kLockField);
    case LockRule::OnlyIfHeldBy:
        return QStringLiteral("%1 = ?").arg(kLockField);
    }
    // Reached only by a value outside LockRule, giving an empty condition.
    return {};
}

std::optional<QString> Engine::lineProblem(const QString&) const {
    return std::nullopt;
}

namespace {

// Rows per INSERT statement: far fewer round trips to a server, and well inside every engine's limit of values.
constexpr int kRowsPerStatement = 50;

class BatchedInserts final : public RowAppender {
public:
    BatchedInserts(const QSqlDatabase& db, const TableInfo& table, RowKeys keys, QString overriding)
        : m_db(db), m_table(table), m_keys(keys), m_overriding(std::move(overriding)), m_full(db),
          m_perStatement(table.holdsBytes() ? 1 : kRowsPerStatement) {
        m_batch.reserve(m_perStatement * (table.columns.size() + 1));
    }

    // After any failure every later append returns false, and no more rows are sent.
    bool append(const QVariantList& values) override {
        if (m_error.isValid())
            return false;
        // Each row is padded with NULLs, or cut, to the table's columns plus the row key when keys
        // are Kept.
        const qsizetype count = m_table.columns.size() + (m_keys == RowKeys::Kept ? 1 : 0);
        for (qsizetype i = 0; i < count; ++i)
            m_batch << (i < values.size() ? values.at(i) : QVariant());
        if (++m_rows == m_perStatement)
            return flush();
        return true;
    }

    // An earlier error makes finish fail without sending the rows still waiting; with nothing
    // waiting it succeeds.
    bool finish() override { return !m_error.isValid() && flush(); }
    const QSqlError& error() const override { return m_error; }

private:
    // With 120 rows the first two batches of 50 share m_full, prepared once; finish() then
    // prepares a separate statement for the last 20.
    bool flush() {
        if (m_rows == 0)
            return true;
        // A full batch keeps its prepared statement; the last, shorter one gets its own.
        QSqlQuery last(m_db);
        const bool full = m_rows == m_perStatement;
        QSqlQuery& use = full ? m_full : last;
        // The full statement is prepared only on the first full batch; a short batch always
        // prepares a fresh one for its own number of rows.
        if ((!full || !m_fullPrepared) && !use.prepare(insertRowsSql(m_table, m_rows, m_keys, m_overriding))) {
            m_error = use.lastError();
            return false;
        }
        m_fullPrepared = m_fullPrepared || full;
        for (const QVariant& value : std::as_const(m_batch))
            use.addBindValue(value);
        if (!use.exec()) {
            m_error = use.lastError();
            return false;
        }
        m_batch.resize(0); // keeps its room for the next batch
        m_rows = 0;
        return true;
    }

    QSqlDatabase m_db;
    const TableInfo& m_table;
    RowKeys m_keys;
    QString m_overriding;
    QSqlQuery m_full;
    int m_perStatement;
    bool m_fullPrepared = false;
    QVariantList m_batch;
    int m_rows = 0;
    QSqlError m_error;
};

} // namespace

// The default appender batches plain INSERTs with an empty overriding clause.
std::unique_ptr<RowAppender> Engine::appender(const QSqlDatabase& db, const TableInfo& table, RowKeys keys) const {
    return batchedAppender(db, table, keys, {});
}

std::unique_ptr<RowAppender> Engine::batchedAppender(const QSqlDatabase& db, const TableInfo& table, RowKeys keys,
                                                     const QString& overriding) {
    return std::make_unique<BatchedInserts>(db, table, keys, overriding);
}

std::optional<QSqlError> Engine::historySavedAt(const QSqlDatabase&, const QString&) const {
    return std::nullopt;
}

bool Engine::keepsConnection(QSqlDatabase&) const {
    return false;
}

// If work returns false, failed is not called: work must report its own failure, and the
// transaction's destructor rolls its writes back.
bool inWriteTransaction(const QSqlDatabase& db, const Engine& engine, const std::function<bool()>& work,
                        const std::function<void(const QSqlError&)>& failed) {
    Transaction transaction(db, engine);
    if (!transaction.active()) {
        failed(transaction.error());
        return false;
    }
    if (!work())
        return false;
    if (!transaction.commit()) {
        failed(transaction.error());
        return false;
    }
    return true;
}

namespace {
QString engineText(const char* text) {
    return QCoreApplication::translate("corvane::Engine", text);
}
// Every refusal is an Engine problem captioned "Register Database".
Problem refused(const QString& text) {
    return {Problem::Kind::Engine, text, engineText("Register Database")};
}
} // namespace

Problem sameIdentityProblem(const QString& shown, const QString& detail) {
    return refused(engineText("The change was not stored in the register database %1: another record has the same "
                              "identity (%2).")
                       .arg(shown, detail));
}

Problem refusedValueProblem(const QString& shown, const QString& column, const QString& detail) {
    // With no column named in the engine's text, the general wording is used.
    if (column.isEmpty())
        return refused(engineText("The change was not stored in the register database %1: it holds a value the "
                                  "register cannot keep (%2).")
                           .arg(shown, detail));
    return refused(engineText("The change was not stored in the register database %1: the value for %2 is not one "
                              "the register can keep (%3).")
                       .arg(shown, column, detail));
}

Problem refusedChangeProblem(const QString& shown, const QString& detail) {
    return refused(
        engineText("The change was not stored: the register database %1 refused it (%2).").arg(shown, detail));
}

Problem constraintProblem(ConstraintKind kind, const QString& shown, const QString& detail) {
    // The column is whichever of the register's column names stands first in the detail text; it
    // is empty when none does.
    const QString column = columnNamedIn(detail);
    switch (kind) {
    case ConstraintKind::Unique:
        // Only the identity indexes are unique among the register's own; any other unique failure is told as what
        // it is.
        if (column == gaugesTable().idField || column == jigsTable().idField)
            return sameIdentityProblem(shown, detail);
        return refusedChangeProblem(shown, detail);
    case ConstraintKind::Value:
        return refusedValueProblem(shown, column, detail);
    case ConstraintKind::Other:
        break;
    }
    return refusedChangeProblem(shown, detail);
}

// Keeps only the first line of the text, without a leading severity word or a trailing
// five-character code: "ERROR:  value too long (ABCDE)" becomes "value too long".
QString engineMessage(const QString& text) {
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s*"));
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    QString line = text.trimmed().section(u'\n', 0, 0).trimmed();
    line.remove(severity);
    line.remove(code);
    return line;
}

QString columnNamedIn(const QString& message) {
    // The name standing first in the message: an expression names its own column before any other. A name is a
    // whole word, where "_" parts words as a server's constraint names are built ("gauges_caldate1_check").
    qsizetype first = -1;
    QString found;
    // The Gauges, Jigs and History columns are tried in that order; for two names at the same
    // position the one found first wins, since a later match must start strictly earlier to
    // replace it.
    for (const TableInfo* table : {&gaugesTable(), &jigsTable(), &historyTable()}) {
        for (const Column& column : table->columns) {
            // Only letters and digits bound a word: "gauges_caldate1_check" matches a column
            // CalDate1, but a column CalDate does not match there, since a "1" follows it.
            const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9])%1(?![A-Za-z0-9])").arg(column.name),
                                          QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = word.match(message);
            if (match.hasMatch() && (first < 0 || match.capturedStart() < first)) {
                first = match.capturedStart();
                found = column.name;
            }
        }
    }
    return found;
}

} // namespace corvane
