// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace corvane {

// How a column's value is stored, and what value() gives for it.
enum class ColumnKind {
    Text,   // text or null: a QString
    Date,   // ISO "yyyy-MM-dd" text or null: a QDate
    Number, // REAL or null: a double
    Bytes,  // a BLOB (bytea on a server) or null: a QByteArray
};

struct Column {
    QString name;
    ColumnKind kind;
    int length = 0; // the most characters a text column takes (as its window field limits it); 0 for no limit
    // The schema version that added the column: the older format's files (and registers before that version) have
    // only the columns of version 1.
    int since = 1;
};

// One register table: its name, the name of its identity index and the identity field.
struct TableInfo {
    QString table;
    QString indexName;
    QString idField;
    // Every column the windows see, in stored order: the identity first, then the fields, Lock, and the columns
    // later schema versions added (the calibration plan). The hidden surrogate key (kRowKey) is not among them.
    QList<Column> columns;

    // The column's position in columns, or -1 when the table has no such column.
    int columnIndex(const QString& name) const;
    // The most characters the column takes; 0 for no limit (or no such column).
    int length(const QString& name) const;
    // The names of columns in order, joined by ", " for a statement.
    QString columnList() const;
    // Whether a column holds bytes (a certificate's part: up to kCertificatePart each).
    bool holdsBytes() const;
};

inline const QString kLockField = QStringLiteral("Lock");
// The hidden surrogate key that gives each table its stored order. Never reused after a delete.
inline const QString kRowKey = QStringLiteral("RowKey");
// Whether rows written take the key the table hands out, or keep the one they come with: a copy keeps every key, so
// that rows that name others by their key (a calibration record its set, a point its record) still name them.
enum class RowKeys { Generated, Kept };

// The individual gauges of a gauge set, each a column of every slot field.
inline constexpr int kGaugeSlots = 6;
// The column of a slot field for slot 0 .. kGaugeSlots - 1: ("Loc", 0) is "Loc1", ("ClockNo", 5) is "ClockNo6".
QString gaugeSlotColumn(const char* stem, int slot);

// The calibration plan of each individual gauge, slot fields of schema version 2: the interval in months and in
// uses (either may be null), and the use count its last calibration was stamped at.
inline constexpr const char* kIntervalMonths = "IntervalMonths";
inline constexpr const char* kIntervalUses = "IntervalUses";
inline constexpr const char* kUseAtCal = "UseAtCal";
inline constexpr int kPlanVersion = 2;

const TableInfo& gaugesTable(); // {"Gauges", "GaugeID", "GaugeID"}
const TableInfo& jigsTable();   // {"Jigs", "JigID", "JigID"}

// The history of stored changes (schema version 3): one row per entry, written in the transaction of the change it
// describes and never changed or removed by the program. Its columns, in stored order:
//   Identity  the set's or jig's identity (empty for an entry about a whole table: an import)
//   At        when it was done (a use counted, a date stamped), UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ" (sorts as time
//             does); "before" and "after" are the order stored (RowKey), never these times
//   Station   the workstation's lock reference
//   Login     the login name of the user
//   TableName "Gauges" or "Jigs"
//   Action    what happened (history::Action's codes: Add, Change, Delete, Use, Import, Lost)
//   Field     the column the entry is about (empty for a whole-table entry)
//   OldValue, NewValue  the column's value before and after, as text (null for none)
//   ClockNo, Slot, GaugeRef  for a use: the clock number that counted it, the slot (1 .. 6) and the gauge's
//             reference (GaugeNo) at that moment; null otherwise
// The identity index is HistoryIdentity; HistoryTime, HistoryClockNo and HistoryGaugeRef serve the other filters.
const TableInfo& historyTable(); // {"History", "HistoryIdentity", "Identity"}
inline constexpr int kHistoryVersion = 3;
// Schema version 4: on a server the server stamps every History entry's time and login (a file has no server to do
// it; its version moves with the server's so that one number says what a register holds).
inline constexpr int kServerStampVersion = 4;

// Schema version 5: the calibration records. Each calibration of one individual gauge is a row of CalRecords,
// never changed or removed once stored (a correction is a new record that names the one it supersedes); its test
// points, the masters it was measured against and its certificate file are rows of their own tables, keyed by the
// record. The certificate's bytes are kept in parts of at most kCertificatePart bytes, so a file goes in and out,
// and a copy carries it, a part at a time.
//   CalRecords: SetKey (the set's RowKey: a renamed set keeps its records), Slot (1 .. 6), Identity and GaugeRef
//     as they were, Calibrated (the date, ISO), RecordedAt (UTC, as the History keeps times), Station, Login,
//     Technician, Laboratory (empty: in house), CertificateNo, Procedure, Temperature, Humidity, Notes, AsFound and
//     AsLeft ("Pass" or "Fail", computed from the points, or chosen for a record without points), Adjusted (1 or 0),
//     Supersedes (the RowKey of the record it corrects; unique: a record is superseded once), UseAtCal (the use count
//     when it was recorded)
//   CalPoints: Record, Position (1 ..), Measured, Nominal, Lower, Upper, Unit, AsFound, AsLeft, Result (of the last
//     reading)
//   CalMasters: Record, Position, Reference, Outside (1 for a standard that is not in the register), MasterSet and
//     MasterSlot (the master's set and slot; null for an outside standard), MasterRecord (the master's record that
//     counted on the calibration date, if any), CertificateNo and DueDate (the master's, as they were)
//   CalCertificates: Record (unique: one file per record), Kind ("pdf", "png", "jpeg", "tiff"), Size, Sha256 (hex),
//     AddedAt (UTC)
//   CertificateParts: Record, Part (0 ..), Bytes
//   RegisterSettings: Name (unique), Value: settings of the whole register (the shop's name)
inline constexpr int kCalibrationRecordsVersion = 5;
inline constexpr qint64 kCertificatePart = 1024 * 1024;
const TableInfo& calRecordsTable();
const TableInfo& calPointsTable();
const TableInfo& calMastersTable();
const TableInfo& calCertificatesTable();
const TableInfo& certificatePartsTable();
const TableInfo& registerSettingsTable();
// The tables of the calibration records, in the order a copy writes them.
QList<const TableInfo*> calibrationTables();

enum class Location {
    Register,     // a register this program can use
    Missing,      // no file there, in a folder that exists: a new register may be created there
    NotARegister, // a file that is not a usable register (another program's, another format, empty, truncated)
    Unreadable,   // folder missing, read-only, permission, locked past the busy timeout, ...
};

struct LocationCheck {
    Location kind;
    QString message; // names the location and says what is wrong; empty for a register
    // A register file of the older format (Jet .mdb): the import may bring its records into a new register.
    bool olderFormat = false;
};

// The functions on a location below are answered by the engine for it (defined with the engines, in Engine.cpp).

// The location as messages show it: a connection line without any password it may hold, a file as it is.
QString shownLocation(const QString& location);

// What is wrong with the location as it is written, found without reaching it or touching anything: for a connection
// line a password in it, or a form the server engine cannot use. The refusal as the user is told it (the line shown
// without its password); nothing when the location may be tried.
std::optional<QString> locationLineProblem(const QString& location);
// Looks at the location without writing anything; a file that is not a register is never modified.
LocationCheck checkLocation(const QString& path);
// Creates a new, empty register (schema and version) at a location where no file exists.
Outcome createRegister(const QString& path);

// The identity as the register compares identities: ASCII letters folded to lower case, nothing else.
QString foldedIdentity(const QString& identity);

// The schema version this program writes; older registers are upgraded when they are opened.
int registerVersion();

// How long a statement waits for another workstation's lock before it gives up and the user is told. Generous by
// default, because SQLite's busy handler is not fair; tests shorten it.
void setBusyTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds busyTimeout();

} // namespace corvane
