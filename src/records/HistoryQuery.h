// SPDX-License-Identifier: MIT
#pragma once

// Reading the history of stored changes (store/History.h writes it): the entries a filter picks, newest first, a
// page at a time or all of them in a stream, and "who used gauge reference G since its last calibration". Every read
// is a short statement answered by one of the History table's indexes, so that a window opens at once on millions of
// entries and no read is left open to hold up another workstation's writes.

#include "platform/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace corvane {

class RegisterConnection;

// Which entries to read. Every condition set must hold; an empty text or an invalid moment sets none.
struct HistoryFilter {
    QString identity; // the set's or jig's identity, ignoring ASCII letter case as identities compare
    QString table;    // "Gauges" or "Jigs"
    QString field;    // a column name ("CalDate3", "Location")
    QString clockNo;  // the clock number a use was counted against, exactly
    QString gaugeRef; // the gauge reference a use was counted on, exactly
    bool usesOnly = false;
    QDateTime from; // entries stored at or after this moment
    QDateTime to;   // entries stored before this moment
    // With a gauge reference: only its uses since its last calibration (see lastCalibration()).
    bool sinceLastCalibration = false;

    bool operator==(const HistoryFilter&) const = default;
};

// One entry as stored. Old and new values as value() of a record view gives a column's: a QString for a text, a
// QDate for a date column's, a double for a number column's, null for none (a value that is not what its column
// holds comes as its text).
struct HistoryEntry {
    qint64 key = 0;
    QString identity;
    QDateTime at; // UTC; invalid when the stored text is not a moment
    QString station;
    QString login;
    QString table;
    QString action; // its code, history::actionOf() reads it
    QString field;  // empty for an entry about a whole table or row
    QVariant oldValue;
    QVariant newValue;
    QString clockNo;
    int slot = 0; // 1 .. kGaugeSlots for a use; 0 for none
    QString gaugeRef;
};

// Where a read newest first stands: the last entry it gave. The next page begins after it.
struct HistoryPosition {
    QString at; // as stored
    qint64 key = 0;
};

struct HistoryPage {
    QList<HistoryEntry> entries;
    // More entries follow the last one; read them from next.
    bool more = false;
    HistoryPosition next;
};

// When the gauge reference's last calibration was, for "since last calibration".
struct GaugeCalibration {
    enum class Source {
        NotInRegister,   // no slot of any gauge set holds the reference: every use counts
        NoDate,          // a slot that holds it has no calibration date: every use counts
        Stamped,         // a change in the history set the calibration date
        CalibrationDate, // the history has no such change: from the start of the stored day
    };
    Source source = Source::NotInRegister;
    QDateTime since; // local time, as the window names the calibration; invalid for NotInRegister and NoDate
    // Which uses count: those stored after the entry with this key (the order of storing, never a comparison of
    // workstations' clocks), and those kept at or after fromDay, the start of the day a calibration names when it
    // was entered on a later day or the history holds no stamp of it. Neither set: every use.
    std::optional<qint64> afterKey;
    QDateTime fromDay;
};

// The last calibration of the gauge with this reference (GaugeNo1 .. GaugeNo6 holding it exactly). For each slot
// that holds it: no calibration date stored is no calibration; otherwise the latest change stored in the history that
// set that slot's calibration date to a date: the uses stored after it count (and, for a date entered on a later day
// than it names, those kept from the start of that day too); where the history holds none, the uses kept from the
// start (local midnight) of the stored day. Where several slots hold the reference, the uses of any of them count:
// more uses are traced, not fewer.
Result<GaugeCalibration> lastCalibration(const RegisterConnection& connection, const QString& gaugeRef);

// The identities of the latest entries, newest first, each once (ignoring ASCII letter case), at most count of them:
// the sets and jigs changed last. One short read of the newest entries through the time index.
Result<QStringList> recentIdentities(const RegisterConnection& connection, int count);

// A filter made ready to read on the register the connection is open on: "since last calibration" is looked up once
// here, not at every page.
class HistoryQuery {
public:
    static Result<HistoryQuery> prepare(const RegisterConnection& connection, const HistoryFilter& filter);

    const HistoryFilter& filter() const { return m_filter; }
    // The calibration "since last calibration" counts from; nothing when that is not asked.
    const std::optional<GaugeCalibration>& calibration() const { return m_calibration; }

    // Up to rows entries newest first (At, then the order stored), after the position when one is given.
    Result<HistoryPage> page(const RegisterConnection& connection, int rows,
                             const std::optional<HistoryPosition>& after = {}) const;
    // Every entry newest first, each handed to visit as it is read, until visit returns false; read in pages of a
    // few thousand, one short statement each, so memory stays flat and no read stays open while visit works.
    Outcome forEach(const RegisterConnection& connection, const std::function<bool(const HistoryEntry&)>& visit) const;

    // The statement a page runs and the values of its placeholders, in order (for the benchmark and the check of
    // its query plan).
    QString pageSql(int rows, bool afterPosition) const;
    QVariantList pageParameters(const std::optional<HistoryPosition>& after) const;

private:
    HistoryQuery() = default;

    HistoryFilter m_filter;
    std::optional<GaugeCalibration> m_calibration;
    // The conditions of the filter, and the values of their placeholders in order.
    QStringList m_conditions;
    QVariantList m_parameters;
};

} // namespace corvane
