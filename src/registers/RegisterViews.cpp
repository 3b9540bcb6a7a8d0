// SPDX-License-Identifier: MIT
#include "registers/RegisterViews.h"

#include "platform/Dialogs.h"
#include "platform/HomeFiles.h"
#include "registers/RegisterPrompt.h"
#include "store/Engine.h"
#include "store/History.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

namespace corvane {

namespace {
// Makes a hidden line edit as a Qt child of owner, so owner deletes it; the object name lets it be
// found like the window's other controls.
QLineEdit* invisibleField(QWidget* owner, const char* name) {
    auto* field = new QLineEdit(owner);
    field->setObjectName(QLatin1String(name));
    field->hide();
    return field;
}
} // namespace

RegisterViews::RegisterViews(const TableInfo& table, QLineEdit* displayIdField, QWidget* owner,
                             std::function<void(const Problem&)> tell)
    : QObject(owner) {
    // All three views read the same table and are children of this object, which deletes them.
    display = new RecordView(table, this);
    finder = new RecordView(table, this);
    lock = new RecordView(table, this);
    // Each view gets its own copy of tell; it must be copied here, before it is moved into
    // RecordLocks below.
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
    // tell is moved only here, after every other use has copied it.
    m_locks = std::make_unique<RecordLocks>(*display, *finder, *lock, std::move(tell));
}

RegisterViews::~RegisterViews() = default;

bool RegisterViews::activate(const HomeFiles& home, Dialogs& dialogs) {
    // On a failed check the location is empty, so leaveFor still stores the shown row and, if the
    // lock view is open elsewhere, lets the stamp go there.
    const Result<QString> found = home.checkedDatabasePath();
    const QString location = found.ok() ? *found : QString();
    leaveFor(location);
    // The reference first: a register is not created for a window that could not stamp a row in it.
    const std::optional<Result<QString>> reference =
        found.ok() ? std::optional(home.checkedLockReference()) : std::nullopt;
    if (!found.ok()) {
        m_unavailable = Problem{Problem::Kind::CannotOpen, found.problem().text,
                                QCoreApplication::translate("corvane::RegisterPrompt", "Register Database")};
        tellProblem(dialogs, *m_unavailable);
    } else if (!reference->ok()) {
        m_unavailable = Problem{Problem::Kind::CannotOpen, reference->problem().text,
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
    // Reached only when m_unavailable is empty, so both the path and the reference are ok; the
    // first * opens the optional, the second the Result.
    txtThisLock->setText(**reference);
    reopen(location, **reference);
    // Runs after reopen because tellClockSkew returns at once when the display view is not open.
    tellClockSkew(location, dialogs);
    return true;
}

void RegisterViews::setClock(const history::Clock& clock) {
    m_clock = &clock;
    for (RecordView* view : {display, finder, lock})
        view->setClock(clock);
}

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("corvane::RegisterViews", text);
}

// "3 hours 2 minutes", "1 hour", "5 minutes": whole minutes, as far as a clock set by hand is right.
QString hoursAndMinutes(qint64 milliseconds) {
    // Rounds to the nearest whole minute: 3,725,000 ms is 3,755,000 / 60,000 = 62 minutes, shown
    // as "1 hour 2 minutes"; 3,600,000 ms gives "1 hour" alone.
    const qint64 minutes = (milliseconds + 30000) / 60000;
    const qint64 hours = minutes / 60;
    QStringList parts;
    if (hours > 0)
        parts << (hours == 1 ? tr("1 hour") : tr("%1 hours").arg(hours));
    if (minutes % 60 > 0)
        parts << (minutes % 60 == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes % 60));
    return parts.join(u' ');
}

} // namespace

void RegisterViews::tellClockSkew(const QString& location, Dialogs& dialogs) {
    // Measured once in a run for each register: a file written beside it, or a question to its server, is no cost
    // for every activation of every window.
    const QString what = QStringLiteral("clock:") + location;
    if (!display->isOpen())
        return;
    // A shell-wide firstTime decides when set; otherwise the views' own m_told list does, and the
    // key is added to it either way.
    if (m_firstTime ? !m_firstTime(what) : m_told.contains(what))
        return;
    m_told << what;
    constexpr qint64 kTolerated = 60 * 1000;
    const std::optional<qint64> ahead =
        engineFor(location).clockAhead(display->connection(), location, [this] { return m_clock->now(); });
    // No result, or a skew of at most one minute either way, tells nothing. The key is already
    // recorded, so it is not measured again in this run.
    if (!ahead || std::abs(*ahead) <= kTolerated)
        return;
    // The wording names a database server or a file server, and ahead or behind by the sign.
    const bool server = onDatabaseServer(location);
    const QString off =
        server ? (*ahead > 0 ? tr("This workstation's clock is %1 ahead of the clock of the database server of the "
                                  "register %2.")
                             : tr("This workstation's clock is %1 behind the clock of the database server of the "
                                  "register %2."))
               : (*ahead > 0 ? tr("This workstation's clock is %1 ahead of the clock of the file server of the "
                                  "register %2.")
                             : tr("This workstation's clock is %1 behind the clock of the file server of the "
                                  "register %2."));
    const QString meaning =
        server ? tr("The server keeps the History's times by its own clock, and the History's order does not depend "
                    "on any clock.")
               : tr("The times this workstation keeps in the History are off by as much, but the History's order "
                    "does not depend on them, nor do the uses it counts since a calibration.");
    dialogs.tell(off.arg(hoursAndMinutes(std::abs(*ahead)), shownLocation(location)) + u'\n' + meaning + u' ' +
                     tr("Please have this workstation's clock set right."),
                 tr("Workstation Clock"), Icon::Exclamation);
}

bool RegisterViews::ensureAvailable(Dialogs& dialogs) const {
    // Empty only after an activation that found the path, the reference and the register all
    // usable.
    if (!m_unavailable)
        return true;
    tellProblem(dialogs, *m_unavailable);
    return false;
}

void RegisterViews::leaveFor(const QString& location) {
    // The row is saved before any stamp is let go, so it is stored while this workstation still
    // holds it.
    display->save();
    // StampLock gets an empty text only when the lock view is on a register other than the one
    // being activated.
    if (lock->isOpen() && lock->databaseName() != location)
        m_locks->StampLock(QString());
}

void RegisterViews::reopen(const QString& location, const QString& reference) {
    // Views are re-pointed and refreshed in a fixed order: display, finder, then lock.
    for (RecordView* view : {display, finder, lock}) {
        view->setDatabaseName(location);
        view->Refresh();
    }
    // The reference is set before afterActivation, which needs it to put the lock view back on
    // this workstation's row.
    m_locks->setThisLock(reference);
    m_locks->afterActivation();
}

void RegisterViews::close() {
    for (RecordView* view : {display, finder, lock})
        view->close();
}

} // namespace corvane
