// SPDX-License-Identifier: MIT
// The embedded engine: one SQLite file on a shared folder, reached through Qt's QSQLITE driver.

#include "platform/BuildFile.h"
#include "store/Engine.h"
#include "store/RegisterSalvage.h"
#include "store/RegisterSource.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <tuple>

namespace corvane {

namespace {

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The error as Qt's driver words it: the native code is the extended result code.
QSqlError engineError(sqlite3* handle, const char* what = "Unable to fetch row") {
    return QSqlError(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(handle)));
}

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
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            return sqlite3_bind_null(statement, index);
        return sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        // A null text is NULL, as Qt's driver binds it.
        const QString text = value.toString();
        if (text.isNull())
            return sqlite3_bind_null(statement, index);
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// The cells of the row a statement stands on, read through SQLite's own calls.
class SqliteCells final : public RowCells {
public:
    explicit SqliteCells(sqlite3_stmt* statement) : m_statement(statement) {}
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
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
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);
    for (int i = 0; i < parameters.size(); ++i) {
        if (bindValue(prepared, i + 1, parameters.at(i)) != SQLITE_OK)
            return engineError(handle, "Unable to bind value");
    }
    int stepped = SQLITE_OK;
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
    SqliteAppender(sqlite3* handle, const TableInfo& table) : m_handle(handle) {
        const QByteArray sql = insertRowsSql(table, 1).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            m_error = engineError(handle, "Unable to execute statement");
        m_columns = static_cast<int>(table.columns.size());
    }
    ~SqliteAppender() override { sqlite3_finalize(m_statement); }
    SqliteAppender(const SqliteAppender&) = delete;
    SqliteAppender& operator=(const SqliteAppender&) = delete;

    bool append(const QVariantList& values) override {
        if (m_error.isValid())
            return false;
        for (int i = 0; i < m_columns; ++i) {
            if (bindValue(m_statement, i + 1, i < values.size() ? values.at(i) : QVariant()) != SQLITE_OK)
                return failed();
        }
        const int stepped = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        if (stepped != SQLITE_DONE)
            return failed();
        return true;
    }

    bool finish() override { return !m_error.isValid(); }
    const QSqlError& error() const override { return m_error; }

private:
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
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        if (invalid == InvalidText::AsBytes && !QUtf8StringView(text, bytes).isValidUtf8())
            return QByteArray(text, bytes);
        return QString::fromUtf8(text, bytes);
    }
    }
}

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::Register", text);
}

// "Corv": tells our registers from every other SQLite file, which are left alone.
constexpr int kApplicationId = 0x436F7276;

// SQLite's primary result codes that the messages tell apart.
enum SqliteCode {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    Auth = 23,
    NotADb = 26
};

// Schema versions: each step brings a register from the version before it to its own number. Steps are never
// edited once released; a change is a new step at the end.
struct UpgradeStep {
    int version;
    std::function<QStringList()> statements;
};

QString slotColumns() {
    QStringList columns;
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("GaugeNo", slot) + QStringLiteral(" TEXT");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Loc", slot) + QStringLiteral(" TEXT");
    // Dates are ISO text, never display text.
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << QStringLiteral("%1 DATE CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND "
                                  "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'))")
                       .arg(gaugeSlotColumn("CalDate", slot));
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("Use", slot) + QStringLiteral(" REAL");
    for (int slot = 0; slot < kGaugeSlots; ++slot)
        columns << gaugeSlotColumn("ClockNo", slot) + QStringLiteral(" TEXT");
    return columns.join(QStringLiteral(", "));
}

const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps{
        {1,
         [] {
             // AUTOINCREMENT: a surrogate key is never handed out twice, so a remembered stamp can never point at
             // a newer row that took a deleted row's key. Identities compare ignoring ASCII letter case and are
             // unique on that comparison.
             return QStringList{
                 QStringLiteral("CREATE TABLE Gauges (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "GaugeID TEXT COLLATE NOCASE, %2, %3 TEXT)")
                     .arg(kRowKey, slotColumns(), kLockField),
                 QStringLiteral("CREATE UNIQUE INDEX GaugeID ON Gauges (GaugeID COLLATE NOCASE)"),
                 QStringLiteral("CREATE TABLE Jigs (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "JigID TEXT COLLATE NOCASE, Location TEXT, Description TEXT, PartNumber TEXT, "
                                "Comments TEXT, %2 TEXT)")
                     .arg(kRowKey, kLockField),
                 QStringLiteral("CREATE UNIQUE INDEX JigID ON Jigs (JigID COLLATE NOCASE)"),
             };
         }},
        {2,
         [] {
             // The calibration plan: each slot's interval in months and in uses, and the use count at its last
             // calibration. Added as columns after Lock, so a register of version 1 keeps every row as it was.
             QStringList statements;
             for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
                 for (int slot = 0; slot < kGaugeSlots; ++slot)
                     statements
                         << QStringLiteral("ALTER TABLE Gauges ADD COLUMN %1 REAL").arg(gaugeSlotColumn(stem, slot));
             }
             return statements;
         }},
        {3,
         [] {
             // The history of stored changes. Identities compare ignoring ASCII letter case, as in the registers;
             // the indexes serve the History window's filters newest first (the rowid ends every index). Only uses
             // have a clock number or a gauge reference, so those two indexes hold only them.
             return QStringList{
                 QStringLiteral("CREATE TABLE History (%1 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "Identity TEXT COLLATE NOCASE, At TEXT, Station TEXT, Login TEXT, TableName TEXT, "
                                "Action TEXT, Field TEXT, OldValue TEXT, NewValue TEXT, ClockNo TEXT, Slot INTEGER, "
                                "GaugeRef TEXT)")
                     .arg(kRowKey),
                 QStringLiteral("CREATE INDEX HistoryIdentity ON History (Identity COLLATE NOCASE, At)"),
                 QStringLiteral("CREATE INDEX HistoryTime ON History (At)"),
                 QStringLiteral("CREATE INDEX HistoryClockNo ON History (ClockNo, At) WHERE ClockNo IS NOT NULL"),
                 QStringLiteral("CREATE INDEX HistoryGaugeRef ON History (GaugeRef, At) WHERE GaugeRef IS NOT NULL"),
             };
         }},
        {4,
         [] {
             // A server stamps the History's times and logins from this version on. A file has no server to do
             // it: whoever may write the file may write anything in it, so it keeps the workstation's times; only
             // its version moves, so that one number says what a register of either engine holds.
             return QStringList{};
         }},
    };
    return steps;
}

int primaryCode(const QSqlError& error) {
    return error.nativeErrorCode().toInt() & 0xff;
}

QString connectionUri(const QString& location, const char* mode) {
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(location)).toString(QUrl::FullyEncoded) +
           QLatin1String("?mode=") + QLatin1String(mode);
}

// The connection, open, with the busy timeout in force from its first statement.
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

QString lockedText(const QString& location) {
    return tr("The register database %1 is locked by another workstation or program and stayed locked for %2 "
              "seconds. Please try again later.")
        .arg(location, QString::number(static_cast<double>(busyTimeout().count()) / 1000.0));
}

// The location with its control characters shown as their codes, so that a message can name what is wrong.
QString visibleControls(const QString& location) {
    QString shown;
    for (const QChar c : location) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// What a register file is looked at for.
enum class FileUse { Write, Read };

// A file's name and SQLite's journal beside it ("-journal" after the name) must fit the file system's limit.
constexpr int kJournalBytes = 8;

// What the file's first bytes and size say, before any engine touches it. A register read only (a copy's source) may
// be read-only, and must be there.
std::optional<LocationCheck> fileProblem(const QString& location, FileUse use = FileUse::Write) {
    const QFileInfo info(location);
    if (location.isEmpty())
        return LocationCheck{Location::Unreadable, tr("No register database location is set.")};
    if (!info.exists() && use == FileUse::Read)
        return LocationCheck{Location::Unreadable, tr("The register database %1 does not exist.").arg(location)};
    if (!info.exists()) {
        // A name nobody means to create a register under is refused before anyone is asked: control characters
        // (a pasted line break, a tab) are invisible in the messages and in every folder listing.
        for (const QChar c : location) {
            if (c.category() == QChar::Other_Control)
                return LocationCheck{Location::Unreadable,
                                     tr("Cannot use %1 as the register database: the name holds control characters "
                                        "(such as a line break or a tab). Set the database path again.")
                                         .arg(visibleControls(location))};
        }
        if (!info.absoluteDir().exists())
            return LocationCheck{Location::Unreadable,
                                 tr("Cannot open the register database %1: its folder does not exist.").arg(location)};
        if (const qsizetype bytes = QFile::encodeName(info.fileName()).size(); bytes > kMaxNameBytes - kJournalBytes)
            return LocationCheck{Location::Unreadable,
                                 tr("No register can be created at %1: its name is %2 bytes long, and with the "
                                    "\"-journal\" of the file that keeps a change until it is whole it would pass the "
                                    "%3 bytes a file name may have. Choose a shorter name.")
                                     .arg(location, QString::number(bytes), QString::number(kMaxNameBytes))};
        // The folder's own write bits first, as for the file below: they also hold for an administrator.
        const QFileInfo folder(info.absolutePath());
        if (!(folder.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) ||
            !folder.isWritable())
            return LocationCheck{Location::Unreadable,
                                 tr("The register database %1 does not exist, and no register can be created there: "
                                    "its folder is read-only.")
                                     .arg(location)};
        return LocationCheck{Location::Missing, tr("The register database %1 does not exist.").arg(location)};
    }
    if (info.isDir())
        return LocationCheck{Location::NotARegister,
                             tr("Cannot open the register database %1: it is a folder, not a file.").arg(location)};
    // A pipe or a device would block the program, or never end; only a regular file is opened.
    if (!info.isFile())
        return LocationCheck{Location::NotARegister,
                             tr("Cannot open the register database %1: it is not a regular file (a pipe, a socket or "
                                "a device). It has not been changed.")
                                 .arg(location)};
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return LocationCheck{Location::Unreadable,
                             tr("Cannot read the register database %1: %2").arg(location, file.errorString())};
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    file.close();

    const auto notARegister = [&](const QString& why) {
        return LocationCheck{Location::NotARegister, tr("Cannot open the register database %1: %2").arg(location, why)};
    };
    if (size == 0)
        return notARegister(tr("the file is empty, not a Corvane Control register."));
    if (header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB") {
        // What the import can make of it is the import's to say (see olderRegisterAdvice).
        LocationCheck older = notARegister(tr("the file is a database of an older format (Jet .mdb), not a Corvane "
                                              "Control register. It has not been changed."));
        older.olderFormat = true;
        return older;
    }
    if (!header.startsWith(QByteArray("SQLite format 3", 16)))
        return notARegister(tr("the file is not a Corvane Control register. It has not been changed."));
    if (header.size() < 100)
        return notARegister(tr("the file is damaged or incomplete (truncated)."));
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const qint64 pageSize = qFromBigEndian<quint16>(bytes + 16);
    if (pageSize != 1 && (pageSize < 512 || (pageSize & (pageSize - 1)) != 0))
        return notARegister(tr("the file is damaged (its header is not valid)."));
    // Only a file marked as a register is ever opened for writing: another program's database is never touched.
    if (qFromBigEndian<quint32>(bytes + 68) != static_cast<quint32>(kApplicationId))
        return notARegister(tr("the file is a database of another program, not a Corvane Control register. It has "
                               "not been changed."));
    // Whether the file is whole is decided under SQLite's own lock (see probe): read here, a file that another
    // workstation is extending at this moment would look truncated.
    if (use == FileUse::Read)
        return std::nullopt;

    // The file's own write bits first: they also hold for an administrator, for whom every file is writable.
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(info.permissions() & anyWrite) || !info.isWritable())
        return LocationCheck{
            Location::Unreadable,
            tr("Cannot open the register database %1 for writing: the file is read-only.").arg(location)};
    // The rollback journal is a file beside the database.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return LocationCheck{
            Location::Unreadable,
            tr("Cannot open the register database %1 for writing: its folder is read-only.").arg(location)};
    return std::nullopt;
}

// True when the file holds every page its header counts. Read inside a read transaction: while it lasts no other
// workstation can be writing the file, so a file being extended is never mistaken for a truncated one.
bool wholeFile(QSqlDatabase& db, const QString& location) {
    QSqlError error;
    if (execSql(db, QStringLiteral("BEGIN")))
        return true; // the statements that follow report what is wrong
    const auto schema = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error);
    const auto pages = scalar(db, QStringLiteral("PRAGMA page_count"), &error);
    const auto pageSize = scalar(db, QStringLiteral("PRAGMA page_size"), &error);
    const qint64 size = QFileInfo(location).size();
    execSql(db, QStringLiteral("ROLLBACK"));
    if (!schema || !pages || !pageSize)
        return true;
    const qint64 bytes = pages->toLongLong() * pageSize->toLongLong();
    return size >= bytes && size % pageSize->toLongLong() == 0;
}

// Reads what tells a register apart, with statements that never write.
struct Probe {
    std::optional<LocationCheck> problem;
    int version = 0;
};

Probe probe(QSqlDatabase& db, const QString& location) {
    const auto failed = [&](const QSqlError& error) {
        const int code = primaryCode(error);
        if (code == Busy || code == Locked)
            return Probe{LocationCheck{Location::Unreadable, lockedText(location)}, 0};
        if (code == NotADb)
            return Probe{LocationCheck{Location::NotARegister,
                                       tr("Cannot open the register database %1: the file is not a Corvane Control "
                                          "register. It has not been changed.")
                                           .arg(location)},
                         0};
        if (code == Corrupt)
            return Probe{LocationCheck{Location::NotARegister,
                                       tr("Cannot open the register database %1: the file is damaged (%2).")
                                           .arg(location, error.databaseText())},
                         0};
        return Probe{LocationCheck{Location::Unreadable,
                                   tr("Cannot open the register database %1: %2").arg(location, error.databaseText())},
                     0};
    };
    QSqlError error;
    const auto applicationId = scalar(db, QStringLiteral("PRAGMA application_id"), &error);
    if (!applicationId)
        return failed(error);
    const auto version = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
    if (!version)
        return failed(error);
    const auto tables = scalar(db,
                               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                              "('Gauges', 'Jigs')"),
                               &error);
    if (!tables)
        return failed(error);
    if (applicationId->toInt() != kApplicationId)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is a database of another "
                                      "program, not a Corvane Control register. It has not been changed.")
                                       .arg(location)},
                     0};
    if (version->toInt() > registerVersion())
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: it was made by a newer version of "
                                      "Corvane Control (register version %2).")
                                       .arg(location, QString::number(version->toInt()))},
                     0};
    if (const auto whole = wholeFile(db, location); !whole)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is damaged or incomplete "
                                      "(truncated).")
                                       .arg(location)},
                     0};
    if (version->toInt() >= 1 && tables->toInt() != 2)
        return Probe{LocationCheck{Location::NotARegister,
                                   tr("Cannot open the register database %1: the file is damaged (a register "
                                      "table is missing).")
                                       .arg(location)},
                     0};
    return Probe{std::nullopt, version->toInt()};
}

// Applies the steps after the file's version, inside the write transaction begun on db.
std::optional<QSqlError> applySteps(QSqlDatabase& db) {
    QSqlError error;
    const auto current = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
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
    if (auto failure = execSql(db, QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)))
        return failure;
    return execSql(db, QStringLiteral("PRAGMA user_version = %1").arg(registerVersion()));
}

// Applies the steps after the file's version in one transaction; the version is read again under the write lock,
// since another workstation may have upgraded the file meanwhile.
std::optional<QSqlError> upgrade(QSqlDatabase& db, const Engine& engine) {
    Transaction transaction(db, engine);
    if (!transaction.active())
        return transaction.error();
    if (auto failure = applySteps(db))
        return failure;
    if (!transaction.commit())
        return transaction.error();
    return std::nullopt;
}

// Settings for a file on a shared folder: WAL does not work across machines, and every commit must be on disk.
std::optional<QSqlError> applySettings(QSqlDatabase& db) {
    for (const QString& pragma :
         {QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout().count()),
          QStringLiteral("PRAGMA journal_mode = DELETE"), QStringLiteral("PRAGMA synchronous = FULL"),
          QStringLiteral("PRAGMA foreign_keys = OFF")}) {
        if (auto failure = execSql(db, pragma))
            return failure;
    }
    return std::nullopt;
}

QString backupName(const QString& location) {
    const QString base = location + QStringLiteral(".backup-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Each repair leaves a copy of the register as it was; only the newest few are kept, a copy costs the register's
// full size.
constexpr int kBackupsKept = 3;

// Removes the backup copies of the register at location beyond the newest kBackupsKept, judged by the time stamp
// (and number) in their names; a journal kept beside a copy goes with it. No other file is touched, and a copy that
// cannot be removed stays: that is no reason to call the repair failed.
void pruneBackups(const QString& location) {
    const QFileInfo info(location);
    const QDir folder(info.absolutePath());
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.backup-(\\d{8}-\\d{6})(?:-(\\d+))?$").arg(QRegularExpression::escape(info.fileName())));
    struct Backup {
        QString stamp;
        qint64 number;
        QString name;
    };
    std::vector<Backup> backups;
    const QStringList names =
        folder.entryList({info.fileName() + QStringLiteral(".backup-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            backups.push_back({match.captured(1), match.hasCaptured(2) ? match.captured(2).toLongLong() : 1, name});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number); // newest first
    });
    for (std::size_t i = kBackupsKept; i < backups.size(); ++i) {
        QFile::remove(folder.filePath(backups[i].name + QStringLiteral("-journal")));
        QFile::remove(folder.filePath(backups[i].name));
    }
}

QString backupLines(const QString& backup) {
    return tr("The register as it was before the repair is kept as %1.\nOnly the newest %2 such copies are kept; "
              "older ones are removed.")
        .arg(backup, QString::number(kBackupsKept));
}

std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// The damaged file kept under the backup name: a second name for it where the file system has them (instant, and
// the file's locks stay in force, which closing any handle on it would give up), a copy where it has not.
bool keepAsBackup(const QString& location, const QString& backup) {
    std::error_code error;
    std::filesystem::create_hard_link(filePath(location), filePath(backup), error);
    return !error || QFile::copy(location, backup);
}

// What the file's header says, read without SQLite: whether it carries a register's application id, whatever else
// is wrong with it, and its schema version.
struct RegisterHeader {
    bool ours = false;
    int version = 0;
};

RegisterHeader readHeader(const QString& location) {
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3", 16)))
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    return {qFromBigEndian<quint32>(bytes + 68) == static_cast<quint32>(kApplicationId),
            qFromBigEndian<qint32>(bytes + 60)};
}

enum class Soundness { Sound, Damaged, Locked };

Soundness soundness(const QString& location) {
    const QString name = newConnectionName("soundness");
    Soundness result = Soundness::Damaged;
    if (!openRaw(name, location, "rw")) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA integrity_check(1)")) && query.next()) {
            if (query.value(0).toString() == QLatin1String("ok"))
                result = Soundness::Sound;
        } else if (const int code = primaryCode(query.lastError()); code == Busy || code == Locked) {
            result = Soundness::Locked;
        }
    }
    dropConnection(name);
    return result;
}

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

class SqliteEngine final : public Engine {
public:
    LocationCheck check(const QString& location) const override {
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

    Outcome create(const QString& location) const override {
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

    Result<std::unique_ptr<RegisterFill>> beginFill(const QString& location, FillTarget target) const override;

    Outcome openToRead(const QString& name, const QString& location) const override {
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
            unfinishedChange = !scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error) &&
                               primaryCode(error) == ReadOnly;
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

    Result<int> schemaVersion(QSqlDatabase& db, const QString& location) const override {
        QSqlError error;
        const auto version = scalar(db, QStringLiteral("PRAGMA user_version"), &error);
        if (!version)
            return problem(error, location);
        return version->toInt();
    }

    Outcome openRegister(const QString& name, const QString& location) const override {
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

    std::optional<QSqlError> connect(const QString& name, const QString& location) const override {
        auto failure = openRaw(name, location, "rw");
        if (!failure) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            failure = applySettings(db);
        }
        if (failure)
            dropConnection(name);
        return failure;
    }

    std::optional<QSqlError> beginWrite(QSqlDatabase& db) const override {
        return execSql(db, QStringLiteral("BEGIN IMMEDIATE"));
    }

    QString insertSql(const TableInfo& table, const QStringList& columns) const override {
        if (columns.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table.table);
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
            .arg(table.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    // The connection's last rowid stays from an earlier insert when this one stored nothing.
    QVariant insertedKey(QSqlQuery& query) const override {
        return query.numRowsAffected() == 1 ? query.lastInsertId() : QVariant();
    }

    // The identity column's own collation (NOCASE) ignores ASCII letter case; NULL sorts first.
    QString identityKey(const QString& column) const override { return column; }
    QString identityParameter() const override { return QStringLiteral("?"); }
    QString identityOrder(const QString& column) const override { return column; }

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

    QString nullSafeEqual(const QString& column) const override { return column + QStringLiteral(" IS ?"); }
    // LIKE ignores the case of ASCII letters by itself.
    QString containsText(const QString& column) const override {
        return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
    }

    std::optional<QSqlError> forEachRow(const QSqlDatabase& db, const QString& sql,
                                        const std::function<void(const QVariantList&)>& visit, InvalidText invalid,
                                        const QVariantList& parameters) const override {
        // The connection's own handle: the same transaction, busy timeout and settings as every other statement.
        sqlite3* handle = handleOf(db);
        if (!handle)
            return Engine::forEachRow(db, sql, visit, invalid, parameters);
        QVariantList values;
        return stepRows(handle, sql, parameters, [&](sqlite3_stmt* statement) {
            const int columns = sqlite3_column_count(statement);
            values.resize(columns);
            for (int i = 0; i < columns; ++i)
                values[i] = columnValue(statement, i, invalid);
            visit(values);
        });
    }

    std::optional<QSqlError> forEachCells(const QSqlDatabase& db, const QString& sql, const QVariantList& parameters,
                                          const std::function<void(const RowCells&)>& visit) const override {
        sqlite3* handle = handleOf(db);
        if (!handle)
            return Engine::forEachCells(db, sql, parameters, visit);
        return stepRows(handle, sql, parameters, [&visit](sqlite3_stmt* statement) { visit(SqliteCells(statement)); });
    }

    std::optional<qint64> clockAhead(const QSqlDatabase&, const QString& location,
                                     const std::function<QDateTime()>& now) const override {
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

    std::unique_ptr<RowAppender> appender(const QSqlDatabase& db, const TableInfo& table) const override {
        sqlite3* handle = handleOf(db);
        if (!handle)
            return Engine::appender(db, table);
        return std::make_unique<SqliteAppender>(handle, table);
    }

    Problem problem(const QSqlError& error, const QString& location) const override {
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
            return {Problem::Kind::Engine,
                    tr("The register database %1 cannot be written: it is read-only.").arg(location), title};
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
            return {Problem::Kind::Engine,
                    tr("The register database %1 reported an error: %2").arg(location, error.text()), title};
        }
    }

    bool refusedByRule(const QSqlError& error) const override {
        const int code = primaryCode(error);
        return code == Constraint || code == Auth;
    }

    RepairReport repair(const QString& location) const override {
        RepairReport report;
        // Only a file whose header marks it as a register is repaired, however damaged; any other file is left
        // exactly as it is.
        const RegisterHeader header = readHeader(location);
        if (auto problem = fileProblem(location);
            problem && !(problem->kind == Location::NotARegister && header.ours)) {
            report.refusal = Problem{Problem::Kind::CannotOpen, problem->message, {}};
            report.olderFormat = problem->olderFormat;
            return report;
        }
        if (header.version > registerVersion()) {
            report.refusal = Problem{Problem::Kind::CannotOpen,
                                     tr("Cannot open the register database %1: it was made by a newer version of "
                                        "Corvane Control (register version %2).")
                                         .arg(location, QString::number(header.version)),
                                     {}};
            return report;
        }
        const LocationCheck found = check(location);
        if (found.kind == Location::Unreadable && found.message == lockedText(location)) {
            report.refusal = Problem{Problem::Kind::Engine, found.message, {}};
            return report;
        }
        if (found.kind == Location::Register) {
            switch (soundness(location)) {
            case Soundness::Sound:
                return repairInPlace(location);
            case Soundness::Locked:
                report.refusal = Problem{Problem::Kind::Engine, lockedText(location), {}};
                return report;
            case Soundness::Damaged:
                break;
            }
        }
        return rebuild(location);
    }

private:
    // A sound register: a backup copy, then a re-index and a compaction in place.
    RepairReport repairInPlace(const QString& location) const {
        RepairReport report;
        const QString name = newConnectionName("repair");
        if (const Outcome opened = openRegister(name, location); !opened.ok()) {
            // Told under the repair's own title, as every refusal of a repair.
            report.refusal = Problem{opened.problem().kind, opened.problem().text, {}};
            return report;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const auto add = [&](const QSqlError& error) {
            report.problems << RepairProblem{error.nativeErrorCode().toInt(), error.databaseText()};
        };

        // The copy is taken under a read transaction, so no workstation can commit halfway through it.
        report.backupPath = backupName(location);
        bool copied = false;
        {
            QSqlQuery read(db);
            if (read.exec(QStringLiteral("BEGIN")) && read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) &&
                read.next()) {
                read.finish();
                copied = QFile::copy(location, report.backupPath);
            }
            read.exec(QStringLiteral("COMMIT"));
        }
        if (!copied) {
            db = QSqlDatabase();
            dropConnection(name);
            report.refusal = Problem{Problem::Kind::Failed,
                                     tr("Cannot write the backup copy %1 beside the register database. The register "
                                        "has not been repaired.")
                                         .arg(report.backupPath),
                                     {}};
            report.backupPath.clear();
            return report;
        }

        bool statementsFailed = false;
        for (const QString& statement : {QStringLiteral("REINDEX"), QStringLiteral("VACUUM")}) {
            if (auto failure = execSql(db, statement)) {
                add(*failure);
                statementsFailed = true;
            }
        }
        // What is wrong after a failed re-index or compaction is what the user must hear of.
        if (statementsFailed) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check(5)"))) {
                while (query.next()) {
                    const QString line = query.value(0).toString();
                    if (line != QLatin1String("ok"))
                        report.problems << RepairProblem{Corrupt, line};
                }
            }
        }
        db = QSqlDatabase();
        dropConnection(name);
        report.summary = backupLines(report.backupPath);
        pruneBackups(location);
        return report;
    }

    // A damaged register: every row that can still be read goes into a new register built beside it, which then
    // takes its place; the damaged file is kept as the backup copy. Until the new register is in place nothing
    // is changed, and the damaged file stays locked against every workstation.
    RepairReport rebuild(const QString& location) const {
        RepairReport report;
        const auto refuse = [&](const QString& why) {
            report.refusal = Problem{
                Problem::Kind::Failed,
                tr("The register database %1 could not be repaired (%2). It has not been changed.").arg(location, why),
                {}};
            return report;
        };
        RegisterSalvage salvage(location);
        if (auto failure = salvage.lock()) {
            if (failure->code == Busy || failure->code == Locked) {
                report.refusal = Problem{Problem::Kind::Engine, lockedText(location), {}};
                return report;
            }
            return refuse(failure->text);
        }
        const QString temporary =
            location + QStringLiteral(".repairing-%1").arg(QRandomGenerator::global()->generate());
        if (const Outcome made = create(temporary); !made.ok())
            return refuse(made.problem().text);
        QList<SalvagedTable> tables;
        if (auto failure = salvage.copyInto(temporary, {&gaugesTable(), &jigsTable(), &historyTable()}, &tables)) {
            QFile::remove(temporary);
            return refuse(failure->text);
        }

        const QString backup = backupName(location);
        if (!keepAsBackup(location, backup)) {
            QFile::remove(temporary);
            return refuse(tr("the backup copy %1 cannot be written").arg(backup));
        }
        // A journal still beside the damaged file is one SQLite did not roll back into it. It belongs to the
        // damaged file: beside the new register it would be rolled into that.
        const QString journal = location + QStringLiteral("-journal");
        const QString backupJournal = backup + QStringLiteral("-journal");
        const bool movedJournal = QFileInfo::exists(journal);
        if (movedJournal && !QFile::rename(journal, backupJournal)) {
            QFile::remove(backup);
            QFile::remove(temporary);
            return refuse(tr("its journal %1 cannot be moved beside the backup copy").arg(journal));
        }
        // One step: every workstation finds either the damaged register or the new one at the location.
        std::error_code renamed;
        std::filesystem::rename(filePath(temporary), filePath(location), renamed);
        if (renamed) {
            if (movedJournal)
                QFile::rename(backupJournal, journal);
            QFile::remove(backup);
            QFile::remove(temporary);
            return refuse(QString::fromStdString(renamed.message()));
        }
        salvage.release();

        report.backupPath = backup;
        QStringList lines;
        for (const SalvagedTable& table : tables) {
            if (table.table == &historyTable()) {
                // The history is kept as far as it can be read; what it lost is said, and is no reason to fail.
                const QString lost = table.lost ? QString::number(*table.lost) : tr("not known");
                lines << tr("History entries recovered: %1, lost: %2.").arg(table.recovered).arg(lost);
                continue;
            }
            const bool gauges = table.table == &gaugesTable();
            const QString lost = table.lost ? QString::number(*table.lost) : tr("not known");
            lines << (gauges ? tr("Gauge sets recovered: %1, lost: %2.") : tr("Jigs recovered: %1, lost: %2."))
                         .arg(table.recovered)
                         .arg(lost);
            if (!table.lost) {
                report.problems << RepairProblem{
                    Corrupt, gauges ? tr("Some gauge sets could not be read and are lost; how many is not known.")
                                    : tr("Some jigs could not be read and are lost; how many is not known.")};
            } else if (*table.lost > 0) {
                report.problems << RepairProblem{
                    Corrupt, (gauges ? tr("%1 of %2 gauge sets could not be recovered and are lost.")
                                     : tr("%1 of %2 jigs could not be recovered and are lost."))
                                 .arg(*table.lost)
                                 .arg(table.recovered + *table.lost)};
            }
        }
        lines << backupLines(backup);
        report.summary = lines.join(QLatin1Char('\n'));
        pruneBackups(location);
        return report;
    }
};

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

} // namespace

const Engine& sqliteEngine() {
    static const SqliteEngine engine;
    // Both engines write the same schema version.
    Q_ASSERT(upgradeSteps().back().version == registerVersion());
    return engine;
}

} // namespace corvane
