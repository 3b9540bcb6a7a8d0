// SPDX-License-Identifier: MIT
#include "store/SqliteEngine_p.h"

#include <QUtf8StringView>
#include <functional>
#include <memory>

namespace corvane::sqlite {

namespace {

// A value bound as Qt's driver binds it.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    // A typed null (what a server's driver gives for a null) is NULL too.
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(statement, index);
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    // Booleans as 0 or 1, and every integer width, go in as 64-bit integers.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // A null byte array is NULL, while an empty non-null one binds a zero-length blob.
        if (bytes.isNull())
            return sqlite3_bind_null(statement, index);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before this local array goes away.
        return sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    // Any other type, a date for instance, binds as its text form.
    default: {
        // A null text is NULL, as Qt's driver binds it.
        const QString text = value.toString();
        if (text.isNull())
            return sqlite3_bind_null(statement, index);
        // The length is given in bytes, so text with embedded NUL characters is kept whole.
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// The cells of the row a statement stands on, read through SQLite's own calls.
class SqliteCells final : public RowCells {
public:
    // Only valid while the statement stays on the current row: after the next step or finalize,
    // the pointers behind text are stale.
    explicit SqliteCells(sqlite3_stmt* statement) : m_statement(statement) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // Numbers convert across storage classes: integer 7 gives 7.0, text " 2.5 " gives 2.5 after
    // trimming, and text "abc", a blob or NULL gives nothing.
    std::optional<double> number(int column) const override {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_column_int64(m_statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_statement, column);
        case SQLITE_TEXT: {
            bool ok = false;
            const double value =
                QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                        sqlite3_column_bytes(m_statement, column))
                    .trimmed()
                    .toDouble(&ok);
            return ok ? std::optional<double>(value) : std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }
    // A view into SQLite's own buffer; for NULL it is empty with a null data pointer, and it must
    // not outlive the row.
    QByteArrayView text(int column) const override {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt* m_statement;
};

// Prepares sql on the connection's handle, binds parameters and hands each row the statement stands on to visit.
std::optional<QSqlError> stepRows(sqlite3* handle, const QString& sql, const QVariantList& parameters,
                                  const std::function<void(sqlite3_stmt*)>& visit) {
    sqlite3_stmt* prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &prepared, nullptr) != SQLITE_OK)
        return engineError(handle);
    // From here the statement is finalized on every return, including a failed bind or step.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);
    // SQLite parameters count from 1, so the first list entry binds to ?1.
    for (int i = 0; i < parameters.size(); ++i) {
        if (bindValue(prepared, i + 1, parameters.at(i)) != SQLITE_OK)
            return engineError(handle, "Unable to bind value");
    }
    int stepped = SQLITE_OK;
    // Every row is passed to visit before the next step; only SQLITE_DONE ends well, so a busy or
    // corrupt page after some rows still reports an error, with those rows already visited.
    while ((stepped = sqlite3_step(prepared)) == SQLITE_ROW)
        visit(prepared);
    if (stepped != SQLITE_DONE)
        return engineError(handle);
    return std::nullopt;
}

// Rows appended through SQLite's own interface on the connection's handle, one prepared INSERT stepped for each row:
// several times faster than Qt's binding, with the values bound as Qt's driver binds them.
class SqliteAppender final : public RowAppender {
public:
    // A failed prepare is kept in m_error; append then refuses every row without touching the null
    // statement.
    SqliteAppender(sqlite3* handle, const TableInfo& table, RowKeys keys) : m_handle(handle) {
        const QByteArray sql = insertRowsSql(table, 1, keys).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            m_error = engineError(handle, "Unable to execute statement");
        // One parameter per column, plus the key column when keys are kept.
        m_columns = static_cast<int>(table.columns.size()) + (keys == RowKeys::Kept ? 1 : 0);
    }
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare needs no special case
    // here.
    ~SqliteAppender() override { sqlite3_finalize(m_statement); }
    SqliteAppender(const SqliteAppender&) = delete;
    SqliteAppender& operator=(const SqliteAppender&) = delete;

    bool append(const QVariantList& values) override {
        if (m_error.isValid())
            return false;
        // Values short of the column count bind NULL and entries beyond it are ignored; every
        // parameter is bound again for each row, so nothing carries over from the last.
        for (int i = 0; i < m_columns; ++i) {
            if (bindValue(m_statement, i + 1, i < values.size() ? values.at(i) : QVariant()) != SQLITE_OK)
                return failed();
        }
        const int stepped = sqlite3_step(m_statement);
        // Reset before the check, so the statement is ready for the next row even after a failure.
        sqlite3_reset(m_statement);
        if (stepped != SQLITE_DONE)
            return failed();
        return true;
    }

    // Nothing is buffered, so finishing only reports whether every append so far succeeded.
    bool finish() override { return !m_error.isValid(); }
    const QSqlError& error() const override { return m_error; }

private:
    // The first failure sticks: later appends return false at once.
    bool failed() {
        m_error = engineError(m_handle, "Unable to execute statement");
        return false;
    }

    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
    int m_columns = 0;
    QSqlError m_error;
};

// A column's value in the type Qt's driver gives it; a text that is not valid UTF-8 as its bytes when asked.
QVariant columnValue(sqlite3_stmt* statement, int column, InvalidText invalid) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        return QVariant();
    // Text is decoded as UTF-8 by default; with AsBytes, text that is not valid UTF-8, a lone 0xFF
    // byte for instance, comes back as a QByteArray so it survives unchanged.
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        if (invalid == InvalidText::AsBytes && !QUtf8StringView(text, bytes).isValidUtf8())
            return QByteArray(text, bytes);
        return QString::fromUtf8(text, bytes);
    }
    }
}

} // namespace

std::optional<QSqlError> SqliteEngine::forEachRow(const QSqlDatabase& db, const QString& sql,
                                                  const std::function<void(const QVariantList&)>& visit,
                                                  InvalidText invalid, const QVariantList& parameters) const {
    // The connection's own handle: the same transaction, busy timeout and settings as every other statement.
    sqlite3* handle = handleOf(db);
    // Without a SQLite handle, as under another driver, the generic Engine path answers instead.
    if (!handle)
        return Engine::forEachRow(db, sql, visit, invalid, parameters);
    // One list is reused for every row: visit must copy what it keeps, since the next row
    // overwrites it.
    QVariantList values;
    return stepRows(handle, sql, parameters, [&](sqlite3_stmt* statement) {
        const int columns = sqlite3_column_count(statement);
        values.resize(columns);
        for (int i = 0; i < columns; ++i)
            values[i] = columnValue(statement, i, invalid);
        visit(values);
    });
}

std::optional<QSqlError> SqliteEngine::forEachCells(const QSqlDatabase& db, const QString& sql,
                                                    const QVariantList& parameters,
                                                    const std::function<void(const RowCells&)>& visit) const {
    sqlite3* handle = handleOf(db);
    if (!handle)
        return Engine::forEachCells(db, sql, parameters, visit);
    // Each row gets a fresh SqliteCells on the stack, valid only inside that call to visit.
    return stepRows(handle, sql, parameters, [&visit](sqlite3_stmt* statement) { visit(SqliteCells(statement)); });
}

std::unique_ptr<RowAppender> SqliteEngine::appender(const QSqlDatabase& db, const TableInfo& table,
                                                    RowKeys keys) const {
    // A key kept moves the table's AUTOINCREMENT sequence past it by itself.
    sqlite3* handle = handleOf(db);
    if (!handle)
        return Engine::appender(db, table, keys);
    // The appender holds the raw handle, so it must not outlive db's connection.
    return std::make_unique<SqliteAppender>(handle, table, keys);
}

} // namespace corvane::sqlite
