// SPDX-License-Identifier: MIT
#include "registers/RegisterPrompt.h"

#include "platform/HomeFiles.h"
#include "store/Register.h"

#include <QCoreApplication>

namespace corvane {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("corvane::RegisterPrompt", text);
}
} // namespace

bool prepareRegister(const QString& path, Dialogs& dialogs, QString* whyNot) {
    const LocationCheck found = checkLocation(path);
    const auto refuse = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    switch (found.kind) {
    case Location::Register:
        return true;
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
        return true;
    }
    case Location::NotARegister:
    case Location::Unreadable:
        break;
    }
    dialogs.tell(found.message, tr("Register Database"), Icon::Stop);
    return refuse(found.message);
}

std::optional<QString> prepareHomeRegister(const HomeFiles& home, Dialogs& dialogs) {
    QString problem;
    const std::optional<QString> location = home.checkedDatabasePath(&problem);
    if (!location) {
        dialogs.tell(problem, tr("Register Database"), Icon::Stop);
        return std::nullopt;
    }
    if (!prepareRegister(*location, dialogs))
        return std::nullopt;
    return location;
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
