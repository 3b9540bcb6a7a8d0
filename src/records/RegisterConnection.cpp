// SPDX-License-Identifier: MIT
#include "records/RegisterConnection.h"

#include "store/Engine.h"
#include "store/Register.h"

#include <QCoreApplication>
#include <utility>

namespace corvane {

// The engine is kept by pointer, so it must outlive this object. An empty thisLock is the default.
RegisterConnection::RegisterConnection(QString name, QString location, const Engine& engine, QString thisLock)
    : m_name(std::move(name)), m_location(std::move(location)), m_engine(&engine), m_thisLock(std::move(thisLock)) {}

QSqlDatabase RegisterConnection::db() const {
    // Passing false means the connection is only looked up and is never opened here.
    return QSqlDatabase::database(m_name, false);
}

bool RegisterConnection::isOpen() const {
    // contains is checked first, so a name that was never registered reports false.
    return QSqlDatabase::contains(m_name) && db().isOpen();
}

Problem RegisterConnection::notOpen() const {
    return Problem{Problem::Kind::CannotOpen,
                   QCoreApplication::translate("corvane::RegisterConnection", "The register database %1 is not open.")
                       .arg(shownLocation(m_location)),
                   QCoreApplication::translate("corvane::RegisterConnection", "Register Database")};
}

Problem RegisterConnection::problem(const QSqlError& error) const {
    // The engine turns the error into a Problem, given the register's location to name.
    return m_engine->problem(error, m_location);
}

} // namespace corvane
