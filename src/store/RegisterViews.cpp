// SPDX-License-Identifier: MIT
#include "store/RegisterViews.h"

#include <QLineEdit>
#include <QWidget>

namespace corvane {

namespace {
// Builds a hidden line edit named by object name and owned by owner, so it lives and dies with the
// form while holding values only RecordLocks uses.
QLineEdit* invisibleField(QWidget* owner, const char* name) {
    auto* field = new QLineEdit(owner);
    field->setObjectName(QLatin1String(name));
    field->hide();
    return field;
}
} // namespace

RegisterViews::RegisterViews(const TableInfo& table, QLineEdit* displayIdField, QWidget* owner,
                             std::function<void(const StoreProblem&)> tell)
    : QObject(owner) {
    // Three views over one table: only display is bound to the visible identity field; finder and
    // lock go to RecordLocks with it.
    display = new RecordView(table, this);
    finder = new RecordView(table, this);
    lock = new RecordView(table, this);
    // tell is copied into each view here before it is moved into RecordLocks below, so the move
    // has to stay last.
    for (RecordView* view : {display, finder, lock})
        view->setProblemHandler(tell);
    display->bind(displayIdField, table.idField);
    txtLock = invisibleField(owner, "txtLock");
    txtLockedRecordID = invisibleField(owner, "txtLockedRecordID");
    m_locks = std::make_unique<RecordLocks>(*display, *finder, *lock, displayIdField, txtLock, txtLockedRecordID,
                                            std::move(tell));
}

RegisterViews::~RegisterViews() = default;

void RegisterViews::leaveFor(const QString& location) {
    display->settle();
    // An empty stamp is written only when the lock view is open on a database other than location.
    if (lock->isOpen() && lock->databaseName() != location)
        m_locks->StampLock(QString());
}

void RegisterViews::reopen(const QString& location, const QString& reference) {
    for (RecordView* view : {display, finder, lock}) {
        view->setDatabaseName(location);
        view->Refresh();
    }
    // The reference is set only after all three views point at the new location and are refreshed;
    // afterActivation follows it.
    m_locks->setThisLock(reference);
    m_locks->afterActivation();
}

void RegisterViews::close() {
    for (RecordView* view : {display, finder, lock})
        view->close();
}

} // namespace corvane
