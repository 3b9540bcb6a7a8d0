// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"
#include "records/LockWriter.h"
#include "records/RecordView.h"

#include <functional>
#include <optional>

namespace corvane {

enum class FreeRow { Opened, AllInUse, TableEmpty };

// The cooperative record lock of a register window: a workstation stamps its lock reference into the Lock field
// of the row it has open, and refuses rows that carry another stamp.
//
// Taking a row is one conditional UPDATE that stamps only an empty Lock, so two workstations can never both hold
// a row. This object remembers the row it stamped (by surrogate key): a release blanks that row, and only while
// it still carries this workstation's own stamp. A row stamped with this workstation's reference that it does not
// remember (left behind by an earlier run) is refused like any other until Clear Locks.
class RecordLocks {
public:
    RecordLocks(RecordView& display, RecordView& finder, RecordView& lock, std::function<void(const Problem&)> tell);

    // From txtThisLock at each activation; also guards the saves of the three views. A stamp taken under an
    // earlier reference is released first.
    void setThisLock(const QString& reference);
    QString thisLock() const { return m_thisLock; }

    // The empty text releases the row this workstation stamped; any other value, taken as this workstation's
    // reference, stamps the lock view's current row if nobody else holds it.
    void StampLock(const QString& value);
    // Opens the row with this identity for the user (display view on it, stamped), or adds it when it does not
    // exist (display view on the row added, in stored order, stamped); a row held by another workstation is refused
    // with the "Record Lock" message and the row shown before is stamped again. An empty identity changes nothing. A
    // new identity is stored as its column takes it: one longer than the column's length keeps its first characters.
    void OpenWithLock(const QString& identity);
    // Opens the first row, in the lock view's order, that nobody holds (this workstation's own counts as held).
    FreeRow OpenFirstFreeRow();

    // "Close": stores the shown row's changes, then blanks this workstation's own stamp.
    void releaseOnClose();
    // After an activation re-opened the views: the lock view goes back onto the stamped row, or the stamp is
    // forgotten when it is no longer there (Clear Locks, a delete elsewhere, the views now on another register).
    void afterActivation();
    std::optional<qint64> stampedRow() const { return m_stamped; }

private:
    // Stamps the lock view's current row only if it is free (or is the row this workstation holds already); a
    // release that is due goes into the same commit.
    LockWrite stampCurrent();
    void release();
    void openRow(const QString& identity);

    RecordView& m_display;
    RecordView& m_finder;
    RecordView& m_lock;
    std::function<void(const Problem&)> m_tell;
    LockWriter m_writer; // on the lock view
    QString m_thisLock;
    std::optional<qint64> m_stamped;
    QString m_stampedIn; // the register file that holds the stamp
    // OpenWithLock's release of the row held so far, written together with the next stamp (one commit instead of
    // two), or on its own when OpenWithLock ends without one.
    bool m_releaseDue = false;
};

} // namespace corvane
