// SPDX-License-Identifier: MIT
#pragma once

#include "registers/FieldBinding.h"
#include "records/RecordLocks.h"
#include "records/RecordView.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

namespace corvane {

class Dialogs;
class HomeFiles;

// What a register window holds over its table: the display view (the row shown), the finder view (existence
// tests), the lock view (the row whose Lock this workstation writes) with its invisible fields, and the lock
// protocol between them.
class RegisterViews : public QObject {
    Q_OBJECT
public:
    // displayIdField is bound to the identity of the display view; txtLock and txtLockedRecordID are made here, as
    // invisible children of owner, and bound to the lock view's Lock and identity.
    RegisterViews(const TableInfo& table, QLineEdit* displayIdField, QWidget* owner,
                  std::function<void(const Problem&)> tell);
    ~RegisterViews() override;

    // The register window's activation up to its lists: the shown row stored where it was read, this
    // workstation's lock reference read and checked, the location checked (a new register is created only after
    // asking), then every view re-opened and the lock view put back on the row this workstation holds. False,
    // after telling the user why, when the window must stay without rows; the reason is kept for the window's
    // commands (ensureAvailable).
    bool activate(const HomeFiles& home, Dialogs& dialogs);
    // True when the views are on a usable register; otherwise tells the reason the last activation found, naming
    // the location or the settings file, before the command asks anything.
    bool ensureAvailable(Dialogs& dialogs) const;

    // The first step of each activation, before the location is checked: the shown row's changes are stored
    // where they were read, and when the location is another register than the views are on, this
    // workstation's stamp in the register it leaves is let go there.
    void leaveFor(const QString& location);
    // The location is usable: every view re-opened there in order, the reference taken, and the lock view put
    // back on the row this workstation holds.
    void reopen(const QString& location, const QString& reference);
    // The location is not usable: no rows. A stamp that could not be let go stays remembered.
    void close();
    // The clock the views time the History's entries by and the register's clock is compared with (the system's
    // unless a test hands another; it must outlive the views).
    void setClock(const history::Clock& clock);
    // Says whether something told once in a run is told now (the shell's firstTime, so that every window of the
    // program counts as one); without it the views tell it once in their own life.
    void setFirstTime(std::function<bool(const QString&)> firstTime) { m_firstTime = std::move(firstTime); }

    RecordView* display = nullptr;
    RecordView* finder = nullptr;
    RecordView* lock = nullptr;
    FieldBinding* displayFields = nullptr; // the display view's bound fields: the identity, and the window's own
    QLineEdit* txtLock = nullptr;
    QLineEdit* txtLockedRecordID = nullptr;
    QLineEdit* txtThisLock = nullptr; // this workstation's lock reference, as the last activation read it
    RecordLocks& locks() { return *m_locks; }

private:
    // Tells, once in a run for each register, when this workstation's clock is more than a minute off the
    // register's.
    void tellClockSkew(const QString& location, Dialogs& dialogs);

    std::unique_ptr<RecordLocks> m_locks;
    const history::Clock* m_clock = &history::systemClock();
    std::function<bool(const QString&)> m_firstTime;
    QStringList m_told; // without m_firstTime: what these views have told once
    // Why the views have no register, as told at the last activation.
    std::optional<Problem> m_unavailable;
};

} // namespace corvane
