// SPDX-License-Identifier: MIT
#include "registers/RegisterPrompt.h"

#include "import/RegisterImport.h"
#include "platform/HomeFiles.h"
#include "store/Register.h"

#include <QCoreApplication>

namespace corvane {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::RegisterPrompt", text);
}
} // namespace

Outcome prepareRegister(const QString& path, Dialogs& dialogs) {
    const LocationCheck found = checkLocation(path);
    const auto refuse = [](const QString& why) {
        return Problem{Problem::Kind::CannotOpen, why, tr("Register Database")};
    };
    switch (found.kind) {
    case Location::Register:
        return Outcome::success();
    case Location::Missing: {
        const Answer answer =
            dialogs.message(Message{tr("%1\nDo you want to create a new, empty register there?").arg(found.message),
                                    Buttons::YesNo, Icon::Exclamation, Answer::No, tr("Register Database")});
        if (answer != Answer::Yes)
            return refuse(found.message);
        const Outcome created = createRegister(path);
        if (!created.ok()) {
            dialogs.tell(created.error, tr("Register Database"), Icon::Stop);
            return refuse(created.error);
        }
        return Outcome::success();
    }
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

std::optional<QString> prepareHomeRegister(const HomeFiles& home, Dialogs& dialogs) {
    const Result<QString> location = home.checkedDatabasePath();
    if (!location.ok()) {
        dialogs.tell(location.problem().text, tr("Register Database"), Icon::Stop);
        return std::nullopt;
    }
    if (!prepareRegister(*location, dialogs).ok())
        return std::nullopt;
    return *location;
}

void tellProblem(Dialogs& dialogs, const StoreProblem& problem) {
    const bool expected = problem.kind == StoreProblem::Kind::HeldByOther ||
                          problem.kind == StoreProblem::Kind::RowGone || problem.kind == StoreProblem::Kind::Changed ||
                          problem.kind == StoreProblem::Kind::NoIdentity;
    const Icon icon = expected ? Icon::Exclamation : Icon::Stop;
    dialogs.tell(problem.text, problem.title, icon);
}

std::function<void(const StoreProblem&)> problemTeller(Dialogs& dialogs) {
    return [&dialogs](const StoreProblem& problem) { tellProblem(dialogs, problem); };
}

} // namespace corvane
