// SPDX-License-Identifier: MIT
#include "registers/RegisterPrompt.h"

#include "import/RegisterImport.h"
#include "platform/HomeFiles.h"
#include "records/RecordView.h"
#include "store/Register.h"

#include <QCoreApplication>

namespace corvane {

namespace {
// The functions here belong to no class, so they have no tr() of their own; this one translates in
// the "corvane::RegisterPrompt" context.
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::RegisterPrompt", text);
}
} // namespace

Outcome prepareRegister(const QString& path, Dialogs& dialogs) {
    const LocationCheck found = checkLocation(path);
    // Every refusal carries the CannotOpen kind and the "Register Database" title, whatever the
    // location check found.
    const auto refuse = [](const QString& why) {
        return Problem{Problem::Kind::CannotOpen, why, tr("Register Database")};
    };
    switch (found.kind) {
    case Location::Register:
        return Outcome::success();
    case Location::Missing: {
        // The default answer is No, so anything other than an explicit Yes returns the location
        // message as the refusal and creates nothing.
        const Answer answer =
            dialogs.message(Message{tr("%1\nDo you want to create a new, empty register there?").arg(found.message),
                                    Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Register Database")});
        if (answer != Answer::Yes)
            return refuse(found.message);
        const Outcome created = createRegister(path);
        if (!created.ok()) {
            // The creation failure is told to the user here, and its text becomes the refusal.
            dialogs.tell(created.problem(), tr("Register Database"), Icon::Stop);
            return refuse(created.problem().text);
        }
        return Outcome::success();
    }
    // Both cases leave the switch and fall through to the single stop message that follows it.
    case Location::NotARegister:
    case Location::Unreadable:
        break;
    }
    // A register file of the older format: what the import can make of it comes with the refusal.
    const QString told =
        found.olderFormat ? found.message + QLatin1Char('\n') + olderRegisterAdvice(path) : found.message;
    dialogs.tell(told, tr("Register Database"), Icon::Stop);
    return refuse(told);
}

Result<QString> prepareHomeRegister(const HomeFiles& home, Dialogs& dialogs) {
    const Result<QString> location = home.checkedDatabasePath();
    if (!location.ok()) {
        // The title goes inside the problem, so tell() is called with an empty title.
        const Problem told{Problem::Kind::CannotOpen, location.problem().text, tr("Register Database")};
        dialogs.tell(told, {}, Icon::Stop);
        return told;
    }
    if (const Outcome prepared = prepareRegister(*location, dialogs); !prepared.ok())
        return prepared.problem();
    return *location;
}

void tellProblem(Dialogs& dialogs, const Problem& problem) {
    // The kinds a busy register produces in normal use get the exclamation icon: RowGone shows it,
    // while CannotOpen shows the stop icon.
    const bool expected = problem.kind == Problem::Kind::HeldByOther || problem.kind == Problem::Kind::RowGone ||
                          problem.kind == Problem::Kind::Changed || problem.kind == Problem::Kind::NoIdentity;
    const Icon icon = expected ? Icon::Exclamation : Icon::Stop;
    dialogs.tell(problem, {}, icon);
}

std::function<void(const Problem&)> problemTeller(Dialogs& dialogs) {
    // The lambda keeps a reference to dialogs, so the Dialogs must outlive every view or lock that
    // holds this handler.
    return [&dialogs](const Problem& problem) { tellProblem(dialogs, problem); };
}

bool openHomeRegister(const HomeFiles& home, Dialogs& dialogs, RecordView& view) {
    const Result<QString> location = prepareHomeRegister(home, dialogs);
    bool usable = false;
    if (location.ok()) {
        const Result<QString> reference = home.checkedLockReference();
        if (!reference.ok()) {
            dialogs.tell(reference.problem(), tr("Lock Reference"));
        } else {
            // The lock reference and the database name are both set before Refresh(), so the first
            // read already uses them.
            view.setThisLock(*reference);
            view.setDatabaseName(*location);
            usable = view.Refresh();
        }
    }
    // Every failing path ends here, whether the location, the lock reference or Refresh() failed,
    // so a false return always leaves the view closed.
    if (!usable)
        view.close();
    return usable;
}

} // namespace corvane
