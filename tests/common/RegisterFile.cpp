// SPDX-License-Identifier: MIT
#include "common/RegisterFile.h"

#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <atomic>

namespace corvane::test {

namespace {

// The connection line of a PostgreSQL server, read from the environment. When it is unset or
// empty, every helper here works on SQLite files instead.
QString serverLine() {
    return qEnvironmentVariable("CORVANE_TEST_POSTGRES");
}

// The statements of a register of schema version 1 as that version made it, frozen here: the tables of both
// engines and the marks that tell a register of that version.
QStringList version1Schema() {
    // Builds 30 slot columns: five stems times slots 1 to 6, stem by stem (GaugeNo1..GaugeNo6,
    // then Loc1..Loc6, and so on). dateType is a pattern whose %1 is the column name, repeated
    // inside its CHECK. type is the numeric type of the Use columns, and the other stems are text.
    const auto slotColumns = [](const char* type, const char* dateType) {
        QStringList columns;
        for (const char* stem : {"GaugeNo", "Loc", "CalDate", "Use", "ClockNo"}) {
            for (int n = 1; n <= 6; ++n) {
                const QString name = QLatin1String(stem) + QString::number(n);
                // The stems are C strings, so they are compared by their characters with qstrcmp;
                // == would compare pointers.
                if (qstrcmp(stem, "CalDate") == 0)
                    columns << QString::fromLatin1(dateType).arg(name);
                else if (qstrcmp(stem, "Use") == 0)
                    columns << name + QLatin1Char(' ') + QLatin1String(type);
                else
                    columns << name + (onServer() ? QStringLiteral(" text") : QStringLiteral(" TEXT"));
            }
        }
        // The joined list fills the %1 between GaugeID and Lock, so Lock stays the last column of
        // a version 1 Gauges table.
        return columns.join(QStringLiteral(", "));
    };
    // On a server the version mark is a row inserted into CorvaneSchema, where a file keeps it in
    // user_version. Either way the mark is the last statement, which olderSchema counts on when it
    // removes it.
    if (onServer()) {
        return {
            QStringLiteral("CREATE TABLE Gauges (RowKey bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, GaugeID text, "
                           "%1, Lock text)")
                .arg(slotColumns("double precision", "%1 text CHECK (%1 ~ '^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$')")),
            QStringLiteral("CREATE TABLE Jigs (RowKey bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, JigID text, "
                           "Location text, Description text, PartNumber text, Comments text, Lock text)"),
            QStringLiteral("CREATE UNIQUE INDEX GaugeID ON Gauges (lower(GaugeID COLLATE \"C\"))"),
            QStringLiteral("CREATE INDEX GaugesOrder ON Gauges (lower(GaugeID COLLATE \"C\") NULLS FIRST, RowKey)"),
            QStringLiteral("CREATE UNIQUE INDEX JigID ON Jigs (lower(JigID COLLATE \"C\"))"),
            QStringLiteral("CREATE INDEX JigsOrder ON Jigs (lower(JigID COLLATE \"C\") NULLS FIRST, RowKey)"),
            QStringLiteral("CREATE TABLE CorvaneSchema (Version integer NOT NULL)"),
            QStringLiteral("INSERT INTO CorvaneSchema (Version) VALUES (1)"),
        };
    }
    // A file's date CHECK also demands that the value be stored as text, so a date bound as a
    // number is refused. A NULL passes the server's CHECK too, since a CHECK that is unknown does
    // not fail.
    return {
        QStringLiteral("CREATE TABLE Gauges (RowKey INTEGER PRIMARY KEY AUTOINCREMENT, GaugeID TEXT COLLATE NOCASE, "
                       "%1, Lock TEXT)")
            .arg(slotColumns("REAL", "%1 DATE CHECK (%1 IS NULL OR (typeof(%1) = 'text' AND "
                                     "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'))")),
        QStringLiteral("CREATE UNIQUE INDEX GaugeID ON Gauges (GaugeID COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Jigs (RowKey INTEGER PRIMARY KEY AUTOINCREMENT, JigID TEXT COLLATE NOCASE, "
                       "Location TEXT, Description TEXT, PartNumber TEXT, Comments TEXT, Lock TEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX JigID ON Jigs (JigID COLLATE NOCASE)"),
        QStringLiteral("PRAGMA application_id = 1131377270"), // 0x436F7276, "Corv"
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

} // namespace

bool onServer() {
    return !serverLine().isEmpty();
}

// For a file this returns the path the test home resolves for its register. For a server it makes
// an empty schema and writes that schema's connection line into the home's database location file,
// so a program run with the same home reaches the same register.
QString newLocation(const TestHome& home) {
    if (!onServer())
        return home.files().ResolveDatabasePath();
    // A schema of its own for each register: names unique across the processes of a run.
    static std::atomic<int> counter{0};
    // The pid tells processes apart, the clock milliseconds tell runs apart, and the counter tells
    // apart two registers made in the same millisecond by one process. For example, the second
    // register made by process 4312 ends in _2.
    const QString schema = QStringLiteral("register_%1_%2_%3")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(++counter);
    // A short-lived RawDb on the bare line creates the schema and closes its connection when this
    // statement ends.
    RawDb(serverLine()).exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    // The added connection option is "-c search_path=<schema>" percent-encoded, so every
    // connection opened from this line works inside the new schema.
    const QString line = serverLine() + QStringLiteral("?options=-c%20search_path%3D") + schema;
    // The home file holds the line as textfile::encode gives it, ended with CR LF.
    home.write(homefile::kDatabaseLocation, textfile::encode(line) + "\r\n");
    return line;
}

QString newRegister(const TestHome& home) {
    const QString path = newLocation(home);
    // A register that cannot be created stops the whole test with qFatal, so callers only ever get
    // a usable location.
    const Outcome created = createRegister(path);
    if (!created.ok())
        qFatal("cannot create a register: %s", qPrintable(created.problem().text));
    return path;
}

// Returns the statements that build a register as schema version 1, 2, 3 or 4 made it. Each
// version is the previous list with its last statement, the mark, swapped for its own additions
// and new mark. Any version number other than 1, 2 or 3 gets version 4's list.
QStringList olderSchema(int version) {
    QStringList statements = version1Schema();
    if (version == 1)
        return statements;
    // Version 2 added the calibration plan after Lock; its mark replaces version 1's, which comes last.
    statements.removeLast();
    // Adds 18 columns: IntervalMonths1..6, then IntervalUses1..6, then UseAtCal1..6. ADD COLUMN
    // appends, so they come after Lock.
    for (const char* stem : {"IntervalMonths", "IntervalUses", "UseAtCal"}) {
        for (int n = 1; n <= 6; ++n)
            statements << QStringLiteral("ALTER TABLE Gauges ADD COLUMN %1%2 %3")
                              .arg(QLatin1String(stem))
                              .arg(n)
                              .arg(onServer() ? QStringLiteral("double precision") : QStringLiteral("REAL"));
    }
    // On a server the removed INSERT of 1 never runs, so CorvaneSchema ends up holding the single
    // row 2.
    statements << (onServer() ? QStringLiteral("INSERT INTO CorvaneSchema (Version) VALUES (2)")
                              : QStringLiteral("PRAGMA user_version = 2"));
    if (version == 2)
        return statements;
    // Version 3 added the history, with its indexes.
    statements.removeLast();
    if (onServer()) {
        statements << QStringLiteral("CREATE TABLE History (RowKey bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                     "Identity text, At text, Station text, Login text, TableName text, Action text, "
                                     "Field text, OldValue text, NewValue text, ClockNo text, Slot integer, "
                                     "GaugeRef text)")
                   << QStringLiteral("CREATE INDEX HistoryIdentity ON History (lower(Identity COLLATE \"C\"), At, "
                                     "RowKey)")
                   << QStringLiteral("CREATE INDEX HistoryTime ON History (At, RowKey)")
                   << QStringLiteral("CREATE INDEX HistoryClockNo ON History (ClockNo, At, RowKey) WHERE ClockNo IS "
                                     "NOT NULL")
                   << QStringLiteral("CREATE INDEX HistoryGaugeRef ON History (GaugeRef, At, RowKey) WHERE GaugeRef "
                                     "IS NOT NULL")
                   << QStringLiteral("DELETE FROM CorvaneSchema")
                   << QStringLiteral("INSERT INTO CorvaneSchema (Version) VALUES (3)");
    } else {
        // A file's History indexes end in At alone, where the server's end in At and RowKey. The
        // two partial indexes cover only entries that name a clock number or a gauge.
        statements << QStringLiteral("CREATE TABLE History (RowKey INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "Identity TEXT COLLATE NOCASE, At TEXT, Station TEXT, Login TEXT, TableName "
                                     "TEXT, Action TEXT, Field TEXT, OldValue TEXT, NewValue TEXT, ClockNo TEXT, "
                                     "Slot INTEGER, GaugeRef TEXT)")
                   << QStringLiteral("CREATE INDEX HistoryIdentity ON History (Identity COLLATE NOCASE, At)")
                   << QStringLiteral("CREATE INDEX HistoryTime ON History (At)")
                   << QStringLiteral("CREATE INDEX HistoryClockNo ON History (ClockNo, At) WHERE ClockNo IS NOT NULL")
                   << QStringLiteral("CREATE INDEX HistoryGaugeRef ON History (GaugeRef, At) WHERE GaugeRef IS NOT "
                                     "NULL")
                   << QStringLiteral("PRAGMA user_version = 3");
    }
    if (version == 3)
        return statements;
    // Version 4 added the server's stamp of the history; a file's register only took the number. Version 3's mark,
    // which comes last, is replaced (on a server, after the removal of version 2's).
    statements.removeLast();
    if (onServer()) {
        // The trigger lets a copy keep its own At and Login: history_copy is on and the current
        // role has the privileges of the table's owner. Otherwise Login becomes session_user and
        // At the statement time in UTC. When history_saved_at is set, At is moved back by how far
        // the given At lay before it, never forward. Example: saved 10:00:05, given At 10:00:00,
        // statement at 12:00:00 gives 11:59:55.000Z.
        statements << QStringLiteral(
                          "CREATE FUNCTION corvane_history_stamp() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                          "DECLARE\n"
                          "    saved text := current_setting('corvane.history_saved_at', true);\n"
                          "    age interval := interval '0';\n"
                          "BEGIN\n"
                          "    IF current_setting('corvane.history_copy', true) = 'on' AND pg_has_role(current_user, "
                          "(SELECT relowner FROM pg_catalog.pg_class WHERE oid = TG_RELID), 'USAGE') THEN\n"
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
                   << QStringLiteral("CREATE TRIGGER HistoryStamp BEFORE INSERT ON History FOR EACH ROW EXECUTE "
                                     "FUNCTION corvane_history_stamp()")
                   << QStringLiteral("INSERT INTO CorvaneSchema (Version) VALUES (4)");
    } else {
        // In a file, version 4 differs from version 3 only in this number.
        statements << QStringLiteral("PRAGMA user_version = 4");
    }
    return statements;
}

// Returns empty both for a file that cannot be opened and for an empty file; callers cannot tell
// the two apart.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RegisterFile::RegisterFile(const QString& path, const TableInfo& table) : RawDb(path), m_table(table) {}

void RegisterFile::addRows(const QStringList& ids, const QStringList& locks) {
    // BEGIN and COMMIT wrap the inserts, so other connections see all the rows or none. A file
    // also writes them in one commit rather than one per row.
    exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < ids.size(); ++i) {
        // Locks pair with ids by position, and an id beyond the end of locks gets a NULL lock. For
        // example, ids {A, B, C} with locks {"x"} give A "x", and B and C NULL.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(m_table.table, m_table.idField, kLockField),
             {ids.at(i), i < locks.size() ? QVariant(locks.at(i)) : QVariant()});
    }
    exec(QStringLiteral("COMMIT"));
}

void RegisterFile::addRow(const QVariantMap& values) {
    QStringList marks;
    // One "?" per value. A QVariantMap yields keys() and values() in the same sorted key order, so
    // names and values line up: {GaugeID, Lock} gives "(GaugeID, Lock) VALUES (?, ?)".
    marks.fill(QStringLiteral("?"), values.size());
    exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
             .arg(m_table.table, values.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         values.values());
}

void RegisterFile::addGaugeSet(const QString& id, const QVariant& gaugeNo1, const QVariant& use1,
                               const QVariant& clock1, const QString& lock) {
    // The table is compared by address with the object gaugesTable() returns; a register opened on
    // any other table stops the test.
    if (&m_table != &gaugesTable())
        qFatal("addGaugeSet on the %s table", qPrintable(m_table.table));
    // Fills only the slot that gaugeSlotColumn names for 0, with a fixed location "Bay 1". Every
    // other column of the row is left to its default.
    addRow({{QStringLiteral("GaugeID"), id},
            {gaugeSlotColumn("GaugeNo", 0), gaugeNo1},
            {gaugeSlotColumn("Use", 0), use1},
            {gaugeSlotColumn("ClockNo", 0), clock1},
            {gaugeSlotColumn("Loc", 0), QStringLiteral("Bay 1")},
            {kLockField, lock}});
}

// Only the id is bound; the column and table names are pasted into the SQL. When no row matches,
// scalar gives an invalid QVariant.
QVariant RegisterFile::value(const QString& id, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, m_table.table, m_table.idField), {id});
}

// A missing id gives an invalid QVariant, whose toBool is false, so a missing row reads as not
// null.
bool RegisterFile::isNull(const QString& id, const QString& column) {
    return scalar(QStringLiteral("SELECT %1 IS NULL FROM %2 WHERE %3 = ?").arg(column, m_table.table, m_table.idField),
                  {id})
        .toBool();
}

// A NULL lock and a missing row both read as an empty string, the same as a lock that clearLocks
// emptied.
QString RegisterFile::lockOf(const QString& id) {
    return value(id, kLockField).toString();
}

// The lock is bound as given, so a null QVariant stores NULL, where clearLocks stores ''.
void RegisterFile::setLock(const QString& id, const QVariant& lock) {
    exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(m_table.table, kLockField, m_table.idField),
         {lock, id});
}

// Applies to every row of the table and writes an empty string, not NULL.
void RegisterFile::clearLocks() {
    exec(QStringLiteral("UPDATE %1 SET %2 = ''").arg(m_table.table, kLockField));
}

int RegisterFile::count() {
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(m_table.table)).toInt();
}

// Ordered by RowKey, which AUTOINCREMENT and identity keys make the order of insertion. A NULL
// identity appears as an empty string.
QStringList RegisterFile::identities() {
    return column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(m_table.idField, m_table.table, kRowKey));
}

// Each entry is one string of nine fields joined by '|', in RowKey order, with '~' standing for
// NULL. where is an SQL condition pasted after WHERE, or empty for every entry. For example, a row
// with Field Loc1, OldValue NULL and NewValue Bay 2 shows "...|Loc1|~|Bay 2|...".
QStringList historyEntries(const QString& location, const QString& where) {
    const QStringList columns{QStringLiteral("Action"),   QStringLiteral("TableName"), QStringLiteral("Identity"),
                              QStringLiteral("Field"),    QStringLiteral("OldValue"),  QStringLiteral("NewValue"),
                              QStringLiteral("ClockNo"),  QStringLiteral("Slot"),      QStringLiteral("GaugeRef")};
    QStringList shown;
    // The CAST lets the integer Slot join the text columns on both engines. coalesce is needed
    // because a NULL anywhere in || would make the whole entry NULL.
    for (const QString& column : columns)
        shown << QStringLiteral("coalesce(CAST(%1 AS text), '~')").arg(column);
    // A RawDb of its own, closed when this call returns.
    return RawDb(location).column(QStringLiteral("SELECT %1 FROM History %2 ORDER BY RowKey")
                                      .arg(shown.join(QStringLiteral(" || '|' || ")),
                                           where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
}

} // namespace corvane::test
