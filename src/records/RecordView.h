// SPDX-License-Identifier: MIT
#pragma once

// Names: the record operations the windows call are PascalCase, as their handlers name them; the rest lowerCamelCase.

#include "platform/Outcome.h"
#include "records/RegisterConnection.h"
#include "store/History.h"
#include "store/Register.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace corvane {

// A cursor over one register table with a current row held in memory as stored values, and changes pending by
// column until they are saved.
//
// Every move is one keyset query; no read cursor stays open between calls, because an open read would hold up the
// writes of every other workstation. Stored order is the order of the hidden surrogate key; once an Index has
// been chosen (and until the next Refresh) moves follow that index instead.
//
// The view shows nothing itself: it signals when the shown row changes (rowShown) or when one column of it now
// holds what is stored (storedShown), and whatever shows the row (the field binding of a register window) reads
// value(). A save writes every pending change into its column and forgets them. Saves into an existing row are
// guarded: they write only while the row's Lock is empty or this workstation's reference. Failures reach the
// window through the problem handler: a long-lived cursor reports many operations, so one handler takes them all.
class RecordView : public QObject {
    Q_OBJECT
signals:
    // The current row changed, was read again, or a new empty row began: everything shown of it is shown afresh;
    // no change is pending.
    void rowShown();
    // The column of the current row now holds what is stored (nulls filled, a refused identity kept); a change of
    // it is not pending.
    void storedShown(int column);

public:
    explicit RecordView(const TableInfo& table, QObject* parent = nullptr);
    // Stores pending changes: a view that closes first saves its row.
    ~RecordView() override;

    const TableInfo& tableInfo() const { return m_table; }

    void setDatabaseName(const QString& path) { m_path = path; }
    QString databaseName() const { return m_path; }

    void setProblemHandler(std::function<void(const Problem&)> handler) { m_tell = std::move(handler); }
    // The reference whose stamp does not stop this view's saves and deletes.
    void setThisLock(const QString& reference) { m_thisLock = reference; }
    QString thisLock() const { return m_thisLock; }

    // A pending change of the current row's column (or of the new row after AddNew), as a value: null, a QString
    // for a text, a QDate (or ISO text) for a date, a double for a number. It replaces an earlier pending change of
    // the column; the next save writes it.
    void setPending(int column, const QVariant& value);
    // Puts back a pending change taken away a moment ago (an edit the user gave up), with the moment it was made at,
    // so the history keeps it where it happened among the row's other changes and uses.
    void restorePending(int column, const QVariant& value, const history::Moment& at);
    // When the column's pending change was made; none without one.
    std::optional<history::Moment> pendingMoment(int column) const;
    // Forgets the column's pending change: the column keeps what is stored.
    void dropPending(int column);
    // A use of the gauge in slot (0 .. kGaugeSlots - 1) counted against clockNo, on a gauge set's view: the next save
    // that stores the row's pending changes keeps it in the history as a use (with the slot's gauge reference), and
    // it goes with them when they are dropped. The use field's new count is a pending change as any other.
    void countUse(int slot, const QString& clockNo);
    bool isPending(int column) const { return m_pending.contains(column); }
    // The clock the history's entries are timed by (the system's unless a test hands another; it must outlive the
    // view). Each pending change and counted use keeps the moment it was made, and its entry keeps that moment.
    void setClock(const history::Clock& clock) { m_clock = &clock; }

    // Saves pending changes (a pending new row is inserted), re-opens the view on its table, forgets the Index
    // and stands on the first row in stored order (or at the end). False, with the problem told, when the
    // location cannot be opened; the view then has no rows.
    bool Refresh();
    // No database, no rows: for a location that is not usable. Pending changes are dropped.
    void close();
    bool isOpen() const { return m_open; }

    // No current row: after the last row, on an empty table, after a failed Seek or a Delete.
    bool eof() const { return !m_row.has_value(); }
    // Each saves pending changes first. On an empty table MoveFirst stays at the end.
    bool MoveFirst();
    bool MoveNext();

    // The table's index name, or empty for stored order.
    void setIndex(const QString& indexName);
    QString index() const { return m_index; }
    // "=" with one key, in index order; saves pending changes first. True when a row was found.
    bool Seek(const QString& key);
    bool NoMatch() const { return m_noMatch; }

    // Whether the current row may be changed: a row stands and no new row is being added. It changes nothing: a
    // change is pending from setPending on.
    bool Edit();
    // Stores the pending changes. After AddNew it inserts the new row (nothing when its
    // identity exists by now) and stands on the stored row.
    bool Update();
    // Begins a new, empty row (rowShown, adding()); Update, Refresh or a move stores it.
    bool AddNew();
    // Between AddNew and the save that stores the new row.
    bool adding() const { return m_adding; }
    // Removes the current row at once, unless another workstation holds it; the view then has no current row
    // until it moves or is refreshed. Pending changes of the row are dropped.
    bool Delete();

    // setPending by column name (null allowed). Dates take a QDate or an ISO text; numbers a double or a text in C
    // notation. The store reads no locale: text typed in the user's form is the window's to read (FieldBinding).
    void setField(const QString& column, const QVariant& value);
    // The current row's stored value: QString, QDate or double; null when the column is null or there is no row.
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    // The column's pending change, or else what the current row stores: either as value() gives it (a date as a
    // QDate).
    QVariant valueWithPending(int column) const;

    // Stores value at once into those of the columns that hold null in the current row, guarded like a save;
    // a pending change of such a column stays pending. False, and nothing told, when the row is held
    // by another workstation or gone: it keeps its nulls.
    bool fillNulls(const QStringList& columns, const QVariant& value);

    std::optional<qint64> currentKey() const;
    // Stands on the row with this surrogate key, keeping the current Index order; false (no current row) when it
    // no longer exists.
    bool seekKey(qint64 key);
    // Stores pending changes now (a pending new row is inserted); false when they could not be stored (the problem
    // was told).
    bool save();
    bool hasPendingChanges() const;

    // The whole table in the view's current order, in one query: pending changes are saved first, visit gets the
    // requested columns' values as value() gives them, and the view ends at the end exactly as a MoveFirst/MoveNext
    // walk would leave it.
    // WalkOrder::IdentityIndex reads the rows in the identity index's order instead: the same rows, already sorted
    // as the index compares identities, and a query the index alone answers when only the identity is asked for.
    // WalkOrder::Stored reads them in stored order whatever the Index: the table's pages in the order they lie.
    enum class WalkOrder { Current, IdentityIndex, Stored };
    bool walk(const QStringList& columns, const std::function<void(const QVariantList&)>& visit,
              WalkOrder order = WalkOrder::Current);
    // Two walks in one read, so both see the same rows: every identity in the identity index's order (the index
    // alone answers it), then the requested columns of every row in stored order. Far cheaper than one walk of
    // those columns in index order, which visits the table's pages out of their order, row by row.
    bool walkIdentitiesThenRows(const std::function<void(const QString&)>& identity, const QStringList& columns,
                                const std::function<void(const QVariantList&)>& visit);

    // Stands on the first row, in the current order, whose Lock is empty; at the end when there is none.
    bool moveToFirstUnlocked();
    // Blanks every stamp in the table in one transaction (whoever holds the rows), then stands on the first row. The
    // number of stamps blanked; nothing when it failed (told through the problem handler).
    std::optional<qint64> clearAllLocks();

    // For the lock writer, which writes beside the view: the connection the view is open on (not valid while it is
    // closed), and the Lock it has stored, or found, in the row with this key. When the view stands on that row it
    // shows that Lock without reading the row again (rowShown, as after a move).
    QSqlDatabase connection() const;
    void showStoredLock(qint64 key, const QVariant& lock);
    // The connection the view is open on, for the reads and writes made beside it (the History's reads, the due
    // list's): named by its location and engine, with this view's lock reference.
    RegisterConnection registerConnection() const;

private:
    struct Row {
        qint64 key = 0;
        QVector<QVariant> values; // in m_table.columns order, as stored
    };
    // What one query for a row found.
    struct Fetched {
        bool ok = false;        // false: the query failed, and the problem was told
        std::optional<Row> row; // empty: no row matched
    };

    void closeConnection();
    void tell(const Problem& problem) const;
    void tellEngine(const QSqlError& error) const;
    // One statement on the view's connection (see runStatement); a failure is told.
    std::optional<QSqlQuery> run(const QString& sql, const QVariantList& values = {}) const;

    // The columns' indexes, or nothing (with a warning) when the table lacks one.
    std::optional<QList<int>> columnIndexes(const QStringList& columns) const;
    // One query over the whole table; visit gets the columns' values. False when it failed.
    // A whole-table read: pending changes saved first, the columns looked up, the view at the end afterwards.
    bool walkWith(const QStringList& columns, const std::function<bool(const QList<int>&)>& read);
    bool readRows(const QList<int>& indexes, WalkOrder order, const std::function<void(const QVariantList&)>& visit);
    QString selectList() const;
    QString orderBy() const;
    bool indexed() const { return !m_index.isEmpty(); }
    // The first row of "SELECT <every column> FROM <table> <tail>".
    Fetched fetch(const QString& tail, const QVariantList& values) const;
    Fetched fetchKey(qint64 key) const;
    bool standOnFetched(const Fetched& fetched);
    void standOn(std::optional<Row> row);

    // Forgets every pending change and counted use.
    void clearPending();
    // The pending changes, as stored values by column; the view then has none (m_uses is the caller's to take).
    QMap<int, QVariant> takePendingChanges();
    bool insertNew();
    QVariant storedFromValue(int column, const QVariant& value) const;
    // A stored value as value() gives it.
    QVariant valueOf(int column, const QVariant& stored) const;
    QString identityOf(const Row& row) const;
    // The shown row's UPDATE (assignments with their values assigned), written only where the row is free or held
    // here and every guard holds (guards with their values guarded): true when it wrote the row, false when a guard
    // kept it from it, nothing when the statement failed (told).
    std::optional<bool> updateShownRow(const QStringList& assignments, const QVariantList& assigned,
                                       const QStringList& guards, const QVariantList& guarded);
    // Runs work in one write transaction on the view's connection; false (the problem told) when it failed.
    bool inTransaction(const std::function<bool()>& work);
    // Keeps the entries about the row with this identity in the history, inside the transaction of the change;
    // false (the problem told) when they could not be kept, and the change is then rolled back.
    bool keep(const QString& identity, const QList<history::Entry>& entries);
    // The columns a save's guard compares with what was shown: those it changes, the identity (a change goes to the
    // set the user sees), the gauge reference of each slot whose use it counts or calibration date it changes, and
    // the use count a calibration records.
    QList<int> guardedColumns(const QMap<int, QVariant>& changes, const QList<history::PendingUse>& uses) const;
    // Why a guarded write into the current row found nothing to write, from the row as it is now.
    Problem whyRefused(const std::optional<Row>& now) const;

    const TableInfo& m_table;
    QString m_path;
    QString m_connection;
    bool m_open = false;
    QString m_openPath; // where the open connection is
    std::function<void(const Problem&)> m_tell;
    QString m_thisLock;

    QString m_index;
    bool m_noMatch = false;
    std::optional<Row> m_row;
    std::optional<Row> m_deletedFrom;           // where MoveNext goes on from after a Delete
    bool m_adding = false;                      // between AddNew and the save that stores the new row
    QMap<int, QVariant> m_pending;              // column -> stored value, in column order as a save writes them
    QList<history::PendingUse> m_uses;          // the uses the pending changes count, in the order counted
    QMap<QString, history::Moment> m_pendingAt; // column name -> when its pending change was made
    const history::Clock* m_clock = &history::systemClock();
};

} // namespace corvane
