// SPDX-License-Identifier: MIT
#pragma once

// The history of stored changes: what each change of a gauge set or a jig was, kept in the History table in the same
// transaction as the change, so that a change and its entries are never apart. The program only ever adds entries.

#include "store/Register.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace corvane {

class Engine;

namespace history {

// Where the history reads the time: the workstation's clock and a count of milliseconds that no setting of that
// clock moves. Tests hand a view their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;      // UTC
    virtual qint64 monotonicMs() const; // only differences mean anything
};
const Clock& systemClock();

// When something happened at this workstation, before the save that stores it: its place among everything the
// program did (sequence) and the monotonic count then, from which its age at the save follows.
struct Moment {
    quint64 sequence = 0;
    qint64 monotonicMs = 0;
};
Moment momentNow(const Clock& clock);

enum class Action {
    Added,            // a new row: one entry for each of its fields that holds a value
    Changed,          // one entry for each changed field, with its old and new value
    Deleted,          // a removed row: one entry for each of its fields that held a value
    Used,             // a use counted against a clock number: the slot's use count, old and new
    Imported,         // an import into the table: one entry with the count of rows
    Lost,             // a row a repair could not read back: one entry, with the identity where it was known
    Calibrated,       // a calibration record stored: one entry with the record in short (NewValue), its slot and gauge
    CertificateAdded, // a certificate file added to a stored record later: one entry naming the record and the file
};

// The code the History table keeps ("Add", "Change", "Delete", "Use", "Import", "Lost", "Calibrate",
// "Certificate"), and back; nothing for
// a code this program does not know.
QString actionCode(Action action);
std::optional<Action> actionOf(const QString& code);

struct Entry {
    Action action = Action::Changed;
    QString field;     // the column, or empty for an entry about a whole table or row
    QVariant oldValue; // as stored (text, ISO date text, number), null for none
    QVariant newValue;
    QString clockNo;  // a use's clock number
    int slot = 0;     // a use's slot, 1 .. kGaugeSlots; 0 for none
    QString gaugeRef; // a use's gauge reference
    // When the user did it (a use counted, a date stamped), when that was before the save; none: at the save.
    std::optional<Moment> happened;
};

// A value as the history keeps it: a text as it is, a number in its shortest C form ("6", "0.25"), a date as ISO
// text; null for a null.
QVariant keptText(const QVariant& value);

// The entries of a saved change: one per column in changes (column index -> value stored) whose value differs from
// before (the row as it was stored, in table.columns order). The Lock column is never an entry: stamps are not data.
QList<Entry> changedFields(const TableInfo& table, const QVector<QVariant>& before, const QMap<int, QVariant>& changes);
// The entries of a whole row added or deleted: one per column that holds a value, Lock aside.
QList<Entry> wholeRow(Action action, const TableInfo& table, const QVector<QVariant>& values);

// A use counted on the Gauges window, waiting for the save that stores it.
struct PendingUse {
    int slot = 0; // 0 .. kGaugeSlots - 1
    QString clockNo;
    Moment counted;
};
// The entries of a gauge set's save that counted uses: each use becomes a Use entry (the count one higher than the
// one before, from the stored count on); the use field's and the clock number's changes that the uses made are
// described by them, and leave the field entries. Whatever else changed stays a Change entry.
QList<Entry> withUses(QList<Entry> fields, const QVector<QVariant>& before, const QMap<int, QVariant>& changes,
                      const QList<PendingUse>& uses);

// The entries of one save in the order things happened: each field entry without a moment of its own takes its
// field's (when the change was made), and entries with none (made by the save itself) come last.
QList<Entry> inOrder(QList<Entry> entries, const QMap<QString, Moment>& fieldMoments);

// The user the program runs for: the login name of the process's user (empty when it has none).
QString loginName();

// The moment of a change as kept: UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString keptTime(const QDateTime& moment);

// The History rows of the entries, each a row's values in historyTable().columns order, kept now: an entry that
// happened before the save at the clock's time now less the age the monotonic count measured since (never later
// than now), the others at now.
QList<QVariantList> rows(const QString& station, const QString& table, const QString& identity,
                         const QList<Entry>& entries, const Clock& clock = systemClock());

// Stores the entries about one row (or one table) in a single INSERT on db, inside the write transaction of the
// change they describe; the engine's error when they could not be stored (the caller then rolls the change back).
// Nothing is written for no entries. On a server, the server stamps each entry's time and login itself (the ages
// the workstation measured go with it).
std::optional<QSqlError> write(const QSqlDatabase& db, const QString& station, const QString& table,
                               const QString& identity, const QList<Entry>& entries,
                               const Clock& clock = systemClock());

} // namespace history
} // namespace corvane
