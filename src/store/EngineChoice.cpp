// SPDX-License-Identifier: MIT
// Which engine serves a location or a connection, and what is asked of the engine of a location: the one place that
// knows both engines, above them (the engines know only the interface they implement).

#include "store/Engine.h"
#include "store/Register.h"

#include "platform/HomeFiles.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>

namespace corvane {

const Engine& engineFor(const QString& location) {
    if (HomeFiles::isServerConnection(location))
        return postgresEngine();
    return sqliteEngine();
}

bool onDatabaseServer(const QString& location) {
    return &engineFor(location) == &postgresEngine();
}

const Engine& engineOf(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? postgresEngine() : sqliteEngine();
}

Problem historyProblem(const QSqlError& error, const QString& location, const QString& identity) {
    const Engine& engine = engineFor(location);
    Problem problem = engine.problem(error, location);
    if (!engine.refusedByRule(error))
        return problem;
    const QString detail = engineMessage(error.databaseText());
    problem.text = QCoreApplication::translate("corvane::Engine",
                                               "The change to %1 was not stored in the register database %2: its "
                                               "history entry could not be kept (%3).")
                       .arg(identity, engine.shown(location), detail);
    return problem;
}

// The location functions of Register.h: each is the engine's for the location.

QString shownLocation(const QString& location) {
    return engineFor(location).shown(location);
}

std::optional<QString> locationLineProblem(const QString& location) {
    return engineFor(location).lineProblem(location);
}

LocationCheck checkLocation(const QString& path) {
    return engineFor(path).check(path);
}

Outcome createRegister(const QString& path) {
    return engineFor(path).create(path);
}

} // namespace corvane
