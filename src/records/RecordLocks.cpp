// SPDX-License-Identifier: MIT
#include "records/RecordLocks.h"

#include "store/Engine.h"
#include "store/Refusals.h"

namespace corvane {

RecordLocks::RecordLocks(RecordView& display, RecordView& finder, RecordView& lock,
                         std::function<void(const Problem&)> tell)
    : m_display(display), m_finder(finder), m_lock(lock), m_tell(std::move(tell)), m_writer(lock, m_tell) {}

void RecordLocks::setThisLock(const QString& reference) {
    if (m_stamped && reference != m_thisLock)
        release(); // under the old reference, which is what the row carries
    m_thisLock = reference;
    for (RecordView* view : {&m_display, &m_finder, &m_lock})
        view->setThisLock(reference);
}

void RecordLocks::release() {
    m_releaseDue = false;
    if (!m_stamped)
        return;
    // A register the lock view cannot reach now keeps the stamp remembered, so that a later release can still
    // blank it when the views are back on that register.
    if (!m_lock.isOpen() || m_lock.databaseName() != m_stampedIn)
        return;
    // Blanks the stamp only while it is this workstation's own: never another's.
    const LockWrite released = m_writer.write(*m_stamped, QString(), LockRule::OnlyIfHeldBy, m_thisLock);
    if (released.result != LockWrite::Result::Failed)
        m_stamped.reset();
}

LockWrite RecordLocks::stampCurrent() {
    using Result = LockWrite::Result;
    const std::optional<qint64> row = m_lock.currentKey();
    if (!row || m_thisLock.isEmpty())
        return {Result::Failed, {}};
    if (row == m_stamped) {
        // The row this workstation holds already stays held, as the lock view has just read it.
        m_releaseDue = false;
        if (m_lock.value(kLockField).toString() == m_thisLock)
            return {Result::Written, {}};
        const LockWrite kept = m_writer.write(*row, m_thisLock, LockRule::IfFreeOrHeldBy, m_thisLock);
        if (kept.result != Result::Written)
            m_stamped.reset();
        return kept;
    }
    // Any other row only if it is free; the row held so far is let go in the same commit.
    const bool sameRegister = m_stampedIn == m_lock.databaseName();
    const LockWrite taken = m_writer.take(*row, m_thisLock, sameRegister ? m_stamped : std::nullopt);
    if (taken.result == Result::Written) {
        m_stamped = row;
        m_stampedIn = m_lock.databaseName();
        m_releaseDue = false;
    }
    return taken;
}

void RecordLocks::StampLock(const QString& value) {
    if (value.isEmpty()) {
        release();
        return;
    }
    if (value != m_thisLock)
        setThisLock(value);
    stampCurrent();
}

void RecordLocks::OpenWithLock(const QString& identity) {
    if (identity.isEmpty())
        return;
    // The shown row's changes are stored while this workstation still holds it.
    m_display.save();
    m_releaseDue = m_stamped.has_value();
    openRow(identity);
    if (m_releaseDue)
        release();
}

void RecordLocks::openRow(const QString& identity) {
    using Result = LockWrite::Result;
    const QString& indexName = m_display.tableInfo().indexName;

    m_finder.setIndex(indexName);
    m_finder.Seek(identity);
    if (!m_finder.NoMatch()) {
        m_lock.setIndex(indexName);
        m_lock.Seek(identity);
        if (!m_lock.eof()) {
            const LockWrite taken = stampCurrent();
            if (taken.result == Result::Written) {
                m_display.setIndex(indexName);
                m_display.Seek(identity);
                return;
            }
            if (taken.result == Result::Held) {
                m_tell(heldByOther(taken.holder));
                // Back to the row still shown, which stays (or is again) stamped unless another workstation has
                // it by now.
                m_lock.setIndex(indexName);
                m_lock.Seek(m_display.value(m_display.tableInfo().idField).toString());
                if (!m_lock.eof() && stampCurrent().result == Result::Written) {
                    // The row shown was not always held (after an activation the display stands on the first
                    // row), so it may have been changed elsewhere since it was read: now held, it shows what is
                    // stored.
                    if (const std::optional<qint64> shown = m_display.currentKey(); shown && shown == m_stamped)
                        m_display.seekKey(*shown);
                }
                return;
            }
            if (taken.result == Result::Failed)
                return;
            // RowGone: deleted since the finder saw it; the identity is new again.
        }
    }

    // A new identity: stored as a new row, which the display view then stands on (in stored order), so that what
    // the user types next goes into the row this workstation holds.
    if (!m_display.Refresh())
        return;
    m_display.AddNew();
    const TableInfo& table = m_display.tableInfo();
    const int length = table.columns.at(table.columnIndex(table.idField)).length;
    const QString stored = length > 0 ? identity.left(length) : identity;
    m_display.setField(table.idField, stored);
    m_display.Update();

    m_lock.setIndex(indexName);
    m_lock.Seek(stored);
    if (m_lock.eof())
        return;
    const LockWrite taken = stampCurrent();
    if (taken.result == Result::Written) {
        // Shown as stored and held now, even when another workstation added it a moment before.
        m_display.seekKey(*m_stamped);
        return;
    }
    if (taken.result != Result::Held)
        return;
    // Another workstation added the same identity at the same moment and holds it: as for any held row, the row
    // held so far is shown again and stays held.
    m_tell(heldByOther(taken.holder));
    if (m_stamped && m_stampedIn == m_display.databaseName() && m_display.seekKey(*m_stamped)) {
        m_lock.seekKey(*m_stamped);
        m_releaseDue = false;
    } else if (const std::optional<qint64> shown = m_display.currentKey()) {
        // Nothing held to go back to: the added row stays shown, read again so that it shows who holds it.
        m_display.seekKey(*shown);
    }
}

FreeRow RecordLocks::OpenFirstFreeRow() {
    // The walk starts on the first row. The lock view may stand on a row deleted since, or be at the end after a
    // failed seek: only a table without rows is empty.
    m_lock.MoveFirst();
    if (m_lock.eof())
        return FreeRow::TableEmpty;
    // One query finds what the row-by-row walk would: the first row, in the lock view's order, with an empty Lock.
    m_lock.moveToFirstUnlocked();
    if (m_lock.eof())
        return FreeRow::AllInUse;
    OpenWithLock(m_lock.value(m_lock.tableInfo().idField).toString());
    return FreeRow::Opened;
}

void RecordLocks::releaseOnClose() {
    m_display.save();
    release();
}

void RecordLocks::afterActivation() {
    if (!m_stamped)
        return;
    if (m_lock.databaseName() == m_stampedIn && m_lock.seekKey(*m_stamped) &&
        m_lock.value(kLockField).toString() == m_thisLock)
        return;
    m_stamped.reset();
    m_lock.MoveFirst();
}

} // namespace corvane
