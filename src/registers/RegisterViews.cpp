// SPDX-License-Identifier: MIT
#include "registers/RegisterViews.h"

#include "platform/Dialogs.h"
#include "platform/HomeFiles.h"
#include "registers/RegisterPrompt.h"
#include "store/History.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

namespace corvane {

namespace {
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
    display = new RecordView(table, this);
    finder = new RecordView(table, this);
    lock = new RecordView(table, this);
    for (RecordView* view : {display, finder, lock})
        view->setProblemHandler(tell);
    displayFields = new FieldBinding(*display, this);
    displayFields->bind(displayIdField, table.idField, &FieldBinding::identityValue);
    txtLock = invisibleField(owner, "txtLock");
    txtLockedRecordID = invisibleField(owner, "txtLockedRecordID");
    txtThisLock = invisibleField(owner, "txtThisLock");
    auto* lockFields = new FieldBinding(*lock, this);
    lockFields->bind(txtLock, kLockField);
    lockFields->bind(txtLockedRecordID, table.idField);
    m_locks = std::make_unique<RecordLocks>(*display, *finder, *lock, std::move(tell));
}

RegisterViews::~RegisterViews() = default;

bool RegisterViews::activate(const HomeFiles& home, Dialogs& dialogs) {
    const Result<QString> found = home.checkedDatabasePath();
    const QString location = found.ok() ? *found : QString();
    leaveFor(location);
    // The reference first: a register is not created for a window that could not stamp a row in it.
    const std::optional<Result<QString>> reference =
        found.ok() ? std::optional(home.checkedLockReference()) : std::nullopt;
    // What an import or a repair keeps in the history is kept under this workstation's reference.
    if (reference && reference->ok())
        history::setStation(**reference);
    if (!found.ok()) {
        m_unavailable = StoreProblem{StoreProblem::Kind::CannotOpen, found.problem().text,
                                     QCoreApplication::translate("corvane::RegisterPrompt", "Register Database")};
        tellProblem(dialogs, *m_unavailable);
    } else if (!reference->ok()) {
        m_unavailable = StoreProblem{StoreProblem::Kind::CannotOpen, reference->problem().text,
                                     QCoreApplication::translate("corvane::RegisterViews", "Lock Reference")};
        tellProblem(dialogs, *m_unavailable);
    } else if (const Outcome prepared = prepareRegister(location, dialogs); !prepared.ok()) {
        // Told already, or declined.
        m_unavailable = prepared.problem();
    } else {
        m_unavailable.reset();
    }
    if (m_unavailable) {
        // The window stays, without rows, until the next activation finds everything usable.
        close();
        return false;
    }
    txtThisLock->setText(**reference);
    reopen(location, **reference);
    return true;
}

bool RegisterViews::ensureAvailable(Dialogs& dialogs) const {
    if (!m_unavailable)
        return true;
    tellProblem(dialogs, *m_unavailable);
    return false;
}

void RegisterViews::leaveFor(const QString& location) {
    display->settle();
    if (lock->isOpen() && lock->databaseName() != location)
        m_locks->StampLock(QString());
}

void RegisterViews::reopen(const QString& location, const QString& reference) {
    for (RecordView* view : {display, finder, lock}) {
        view->setDatabaseName(location);
        view->Refresh();
    }
    m_locks->setThisLock(reference);
    m_locks->afterActivation();
}

void RegisterViews::close() {
    for (RecordView* view : {display, finder, lock})
        view->close();
}

} // namespace corvane
